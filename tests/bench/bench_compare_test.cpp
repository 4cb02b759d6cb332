// --compare's judgement on reports the test writes, and what reading a
// report file refuses.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/bench_compare.h"
#include "bench/bench_json.h"
#include "report_files.h"

namespace {

using namespace bench;
using bench_test::MadeUpReport;
using bench_test::WriteFile;
using bench_test::WriteReport;

// Writes both reports and reads them back before comparing, so every comparison passes through the
// JSON writer and ReadReportFile; each call overwrites old.json and new.json.
Comparison CompareFiles(const Report& a, const Report& b) {
  return CompareReports(ReadReportFile(WriteReport("old.json", a)), ReadReportFile(WriteReport("new.json", b)));
}

// A report with noisy set and one warning must come back field for field; the reader gives schema
// 3 for what the writer produces.
TEST(ReportJson, ReadsBackWhatItWrites) {
  Report r = MadeUpReport(0.6, 0.01);
  r.noisy = true;
  r.warnings = {"other programs used 48 % of a core"};
  const Report back = ReadReportFile(WriteReport("round.json", r));
  EXPECT_EQ(back.schema, 3);
  EXPECT_EQ(back.machine.kernel, "6.1.0");
  EXPECT_EQ(back.machine.startTime, "2025-01-02T03:04:05Z");
  EXPECT_EQ(back.results[1].roundMs, r.results[1].roundMs);
  EXPECT_EQ(back.results[1].frameTimesMs, r.results[1].frameTimesMs);
  EXPECT_EQ(back.results[1].rounds, 12);
  EXPECT_EQ(back.cpu, r.cpu);
  EXPECT_EQ(back.isa, r.isa);
  EXPECT_EQ(back.threads, r.threads);
  EXPECT_EQ(back.noisy, true);
  EXPECT_EQ(back.warnings, r.warnings);
  EXPECT_EQ(back.count.capped, 7500);
  EXPECT_EQ(back.count.uncapped, 8000);
  ASSERT_EQ(back.results.size(), 2u);
  EXPECT_EQ(back.results[1].n, 7500);
  EXPECT_DOUBLE_EQ(back.results[1].costNs.low, r.results[1].costNs.low);
  EXPECT_DOUBLE_EQ(back.results[1].frameMs.median, r.results[1].frameMs.median);
  // The fields of schema 1 keep their names and meaning.
  const nlohmann::ordered_json j = ToJson(r);
  EXPECT_DOUBLE_EQ(j["results"][1]["frame_ms"].get<double>(), r.results[1].frameMs.median);
  EXPECT_DOUBLE_EQ(j["results"][1]["speedup"].get<double>(), 5);
  EXPECT_EQ(j["count_at_40ms"].get<int>(), 7500);
  EXPECT_EQ(j["frames"].get<int>(), 30);
  EXPECT_EQ(j["machine"]["hypervisor"], true);
  EXPECT_TRUE(j["machine"]["min_mhz"].is_null());
}

// A processor's name is whatever the processor (or a hypervisor) says: bytes
// that are not UTF-8 are replaced, and the JSON is whole.
TEST(ReportJson, ReplacesBytesThatAreNotUtf8) {
  Report r = MadeUpReport(0.6, 0.01);
  // Three bytes that cannot be UTF-8 (0xff, 0xfe and a lone 0xc3 at the end); the expected name
  // has one replacement character, EF BF BD, for each.
  r.cpu = "Fast\xff\xfe CPU \xc3";
  const std::string text = JsonText(r);
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(text, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << text;
  EXPECT_EQ(j["cpu"].get<std::string>(), "Fast\xef\xbf\xbd\xef\xbf\xbd CPU \xef\xbf\xbd");
  // The replaced name must not stop ReportFromText from reading both results.
  EXPECT_EQ(ReportFromText(text).results.size(), 2u);
}

// Old cost 0.6 against newCost, both with 1 % noise; 0.63 / 0.6 = 1.05 is the 5 % slower case,
// which exits 1 unless the threshold, in percent, is above 5.
TEST(CompareReports, VerdictsOnTheRoundsAndTheExitStatus) {
  const struct {
    const char* name;
    double newCost;
    double threshold;
    Verdict verdict;
    int status;
  } cases[] = {
      {"equal", 0.6, 2, Verdict::kNoDifference, 0},
      {"overlapping rounds", 0.6018, 2, Verdict::kNoDifference, 0},  // 0.3 % apart, rounds +-1 %
      {"5 % faster", 0.57, 2, Verdict::kFaster, 0},
      {"5 % slower", 0.63, 2, Verdict::kSlower, 1},
      {"5 % slower, within a threshold of 6 %", 0.63, 6, Verdict::kSlower, 0},
      {"5 % slower, threshold 0", 0.63, 0, Verdict::kSlower, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Comparison cmp = CompareFiles(MadeUpReport(0.6, 0.01), MadeUpReport(c.newCost, 0.01));
    ASSERT_EQ(cmp.rows.size(), 2u);
    for (const CostComparison& row : cmp.rows) {
      EXPECT_EQ(row.basis, Basis::kRounds);
      EXPECT_EQ(row.verdict, c.verdict) << "p = " << row.pValue;
      // The ratio is new over old, e.g. 0.57 / 0.6 = 0.95 for the faster case, with the interval
      // around it.
      EXPECT_NEAR(row.ratio.median, c.newCost / 0.6, 1e-9);
      EXPECT_LE(row.ratio.low, row.ratio.median);
      EXPECT_GE(row.ratio.high, row.ratio.median);
    }
    // decisive indexes the row that judges the whole run: here the N = 7500 row, the larger of the
    // two counts.
    ASSERT_TRUE(cmp.decisive);
    EXPECT_EQ(cmp.rows[*cmp.decisive].n, 7500);
    EXPECT_EQ(ComparisonStatus(cmp, c.threshold), c.status);
    EXPECT_TRUE(cmp.warnings.empty());
  }
}

// The verdict of the whole comparison is the one at the largest N both hold.
TEST(CompareReports, TheLargestCountDecides) {
  Report slowerAtSmall = MadeUpReport(0.6, 0.01);
  Report base = MadeUpReport(0.6, 0.01);
  // Only N = 1000 is 10 % slower, so that row says slower while the N = 7500 row, and so the exit
  // status 0, says no difference.
  for (double& ms : slowerAtSmall.results[0].roundMs) ms *= 1.10;  // N = 1000 only
  const Comparison cmp = CompareFiles(base, slowerAtSmall);
  EXPECT_EQ(cmp.rows[0].verdict, Verdict::kSlower);
  EXPECT_EQ(cmp.rows[1].verdict, Verdict::kNoDifference);
  EXPECT_EQ(ComparisonStatus(cmp, 2), 0);
  const std::string text = FormatComparison(base, "a.json", slowerAtSmall, "b.json", cmp, 2);
  EXPECT_NE(text.find("verdict: no difference at N = 7500"), std::string::npos) << text;
  EXPECT_NE(text.find("Mann-Whitney U at 5 %"), std::string::npos) << text;
  // The trailing true selects Markdown: a table with right-aligned columns and one row per N.
  const std::string markdown = FormatComparison(base, "a.json", slowerAtSmall, "b.json", cmp, 2, true);
  EXPECT_NE(markdown.find("| 1000 | "), std::string::npos) << markdown;
  EXPECT_NE(markdown.find("| ---: |"), std::string::npos) << markdown;
}

// A file of schema 2, as gravity-bench 1.1 wrote it: no rounds, no machine.
std::string Schema2File(const std::string& name, double cost) {
  // Turns a current report into schema 2 by removing the top-level rounds and machine and each
  // result's round and per-frame fields, leaving only frame intervals to compare.
  nlohmann::ordered_json j = ToJson(MadeUpReport(cost, 0.01));
  j["schema"] = 2;
  j.erase("rounds");
  j.erase("machine");
  for (auto& e : j["results"]) {
    for (const char* field : {"rounds", "per_frame_ms", "per_frame_ms_ci95", "round_ms", "frame_times_ms"}) {
      e.erase(field);
    }
  }
  return WriteFile(name, j.dump());
}

// Without rounds the ratio bounds are the extreme quotients of the ±1 % intervals: low is new ×
// 0.99 / (0.6 × 1.01), about 0.980 when both are 0.6, which is why 0.597 still overlaps.
TEST(CompareReports, Schema2IsJudgedOnTheFramesAndSaysSo) {
  const struct {
    const char* name;
    double newCost;
    Verdict verdict;
  } cases[] = {{"equal", 0.6, Verdict::kNoDifference},
               {"overlapping intervals", 0.597, Verdict::kNoDifference},
               {"clearly faster", 0.54, Verdict::kFaster},
               {"clearly slower", 0.66, Verdict::kSlower}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Report oldReport = ReadReportFile(Schema2File("old2.json", 0.6));
    const Report newReport = ReadReportFile(WriteReport("new3.json", MadeUpReport(c.newCost, 0.01)));
    EXPECT_EQ(oldReport.schema, 2);
    const Comparison cmp = CompareReports(oldReport, newReport);
    ASSERT_EQ(cmp.rows.size(), 2u);
    for (const CostComparison& row : cmp.rows) {
      EXPECT_EQ(row.basis, Basis::kFrameIntervals);
      EXPECT_EQ(row.verdict, c.verdict);
      EXPECT_NEAR(row.ratio.low, c.newCost * 0.99 / (0.6 * 1.01), 1e-12);
      EXPECT_NEAR(row.ratio.high, c.newCost * 1.01 / (0.6 * 0.99), 1e-12);
    }
    // Exactly one note says the comparison fell back to frames and why.
    ASSERT_EQ(cmp.notes.size(), 1u);
    EXPECT_NE(cmp.notes[0].find("the old run is of schema 2 and holds no rounds"), std::string::npos);
  }
}

TEST(CompareReports, WarnsWhenTheRunsRanDifferently) {
  // Differs from the default MadeUpReport in processor name, instruction set and threads, and is
  // marked noisy; each difference gets its own warning, joined with newlines to search them at
  // once.
  Report noisy = MadeUpReport(0.6, 0.01, "avx2", 1, "Other CPU");
  noisy.noisy = true;
  const Comparison cmp = CompareFiles(MadeUpReport(0.6, 0.01), noisy);
  std::string all;
  for (const std::string& w : cmp.warnings) all += w + "\n";
  EXPECT_NE(all.find("processor: Test CPU (old), Other CPU (new)"), std::string::npos) << all;
  EXPECT_NE(all.find("threads: 2 (old), 1 (new)"), std::string::npos) << all;
  EXPECT_NE(all.find("instruction set: avx512 (old), avx2 (new)"), std::string::npos) << all;
  EXPECT_NE(all.find("the new run was noisy"), std::string::npos) << all;
  // The warnings do not change the verdict, which is still no difference.
  const std::string text = FormatComparison(MadeUpReport(0.6, 0.01), "a.json", noisy, "b.json", cmp, 2);
  EXPECT_NE(text.find("new  b.json: Other CPU, avx2, 1 thread, gravity-bench 1.1.0, Linux 6.1.0"), std::string::npos)
      << text;
  EXPECT_NE(text.find("no difference"), std::string::npos) << text;
}

// Rows come only from counts both reports hold: one row after removing N = 1000, none and a
// warning after removing all.
TEST(CompareReports, OnlyCountsBothHold) {
  Report other = MadeUpReport(0.6, 0.01);
  other.results.erase(other.results.begin());  // 7500 only
  EXPECT_EQ(CompareFiles(MadeUpReport(0.6, 0.01), other).rows.size(), 1u);
  other.results.clear();
  const Comparison none = CompareFiles(MadeUpReport(0.6, 0.01), other);
  EXPECT_TRUE(none.rows.empty());
  ASSERT_FALSE(none.warnings.empty());
  EXPECT_NE(none.warnings.back().find("no count of particles in common"), std::string::npos);
}

TEST(ReadReportFile, RefusesWhatIsNotAReport) {
  const nlohmann::ordered_json good = ToJson(MadeUpReport(0.6, 0.01));
  // Copies the valid report, applies one edit and dumps it, so each case below differs from a
  // readable report by a single change.
  auto changed = [&good](const std::function<void(nlohmann::ordered_json&)>& change) {
    nlohmann::ordered_json j = good;
    change(j);
    return j.dump();
  };
  // 100000 opening brackets, never closed, after "schema": this must be refused with the nesting
  // message, not reported as broken JSON.
  std::string deep = R"({"results": [], "count_at_40ms": 1, "schema": )";
  for (int k = 0; k < 100000; ++k) deep += "[";
  const struct {
    const char* name;
    std::string path;
    const char* message;  // a part of it
  } cases[] = {
      {"missing", ::testing::TempDir() + "gravity_bench_no_such_file.json", "cannot be read"},
      {"not JSON", WriteFile("malformed.json", "{\"schema\": 2, \"results\": ["), "is not JSON"},
      {"empty", WriteFile("empty.json", ""), "is not JSON"},
      {"foreign", WriteFile("foreign.json", "{\"name\": \"something else\"}"), "is not a gravity-bench result"},
      {"an array", WriteFile("array.json", "[1, 2]"), "is not a gravity-bench result"},
      {"schema 1", WriteFile("schema1.json", changed([](auto& j) { j.erase("schema"); })), "holds results of schema 1"},
      {"schema 4", WriteFile("schema4.json", changed([](auto& j) { j["schema"] = 4; })), "holds results of schema 4"},
      {"a schema that is an object", WriteFile("schemaobj.json", changed([](auto& j) { j["schema"] = {{"a", 1}}; })),
       "holds a schema that is not a whole number"},
      {"nested 100000 deep", WriteFile("deep.json", deep), "nests deeper than 16 levels"},
      {"a field missing", WriteFile("missing.json", changed([](auto& j) { j.erase("cpu"); })), "no field cpu"},
      {"a field of another type", WriteFile("type.json", changed([](auto& j) { j["results"][0]["cost_ns_ci95"] = "x"; })),
       "malformed field cost_ns_ci95"},
      {"n beyond 32 bits", WriteFile("n.json", changed([](auto& j) { j["results"][0]["n"] = 4294967298u; })),
       "malformed field n"},
      {"n negative", WriteFile("neg.json", changed([](auto& j) { j["results"][0]["n"] = -5; })), "malformed field n"},
      {"N twice", WriteFile("twice.json", changed([](auto& j) { j["results"][1]["n"] = 1000; })), "holds N = 1000 twice"},
      {"a round of no time", WriteFile("zero.json", changed([](auto& j) { j["results"][0]["round_ms"][0] = 0; })),
       "malformed field round_ms"},
      {"rounds that do not match", WriteFile("count.json", changed([](auto& j) { j["results"][0]["rounds"] = 5; })),
       "malformed field round_ms"},
  };
  // Each case must throw BadReport whose message contains the expected part; returning normally
  // fails the case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadReportFile(c.path);
      ADD_FAILURE() << "read without complaint";
    } catch (const BadReport& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
