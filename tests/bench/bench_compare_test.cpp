// --compare's judgement on reports the test writes, and what reading a
// report file refuses.

#include <gtest/gtest.h>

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

Comparison CompareFiles(const Report& a, const Report& b) {
  return CompareReports(ReadReportFile(WriteReport("old.json", a)), ReadReportFile(WriteReport("new.json", b)));
}

TEST(ReportJson, ReadsBackWhatItWrites) {
  Report r = MadeUpReport(0.6, 0.01);
  r.noisy = true;
  r.warnings = {"other programs used 48 % of a core"};
  const Report back = ReadReportFile(WriteReport("round.json", r));
  EXPECT_EQ(back.schema, 2);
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
}

TEST(CompareReports, VerdictsAndRatios) {
  const struct {
    const char* name;
    double newCost;
    Verdict verdict;
  } cases[] = {
      {"equal", 0.6, Verdict::kNoDifference},
      {"overlapping intervals", 0.597, Verdict::kNoDifference},  // 0.5 % faster, intervals +-1 %
      {"clearly faster", 0.54, Verdict::kFaster},
      {"clearly slower", 0.66, Verdict::kSlower},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Comparison cmp = CompareFiles(MadeUpReport(0.6, 0.01), MadeUpReport(c.newCost, 0.01));
    ASSERT_EQ(cmp.rows.size(), 2u);
    for (const CostComparison& row : cmp.rows) {
      EXPECT_EQ(row.verdict, c.verdict);
      EXPECT_NEAR(row.ratio.median, c.newCost / 0.6, 1e-12);
      EXPECT_NEAR(row.ratio.low, c.newCost * 0.99 / (0.6 * 1.01), 1e-12);
      EXPECT_NEAR(row.ratio.high, c.newCost * 1.01 / (0.6 * 0.99), 1e-12);
    }
    EXPECT_TRUE(cmp.warnings.empty());
  }
}

TEST(CompareReports, WarnsWhenTheRunsRanDifferently) {
  Report noisy = MadeUpReport(0.6, 0.01, "avx2", 1, "Other CPU");
  noisy.noisy = true;
  const Comparison cmp = CompareFiles(MadeUpReport(0.6, 0.01), noisy);
  std::string all;
  for (const std::string& w : cmp.warnings) all += w + "\n";
  EXPECT_NE(all.find("processor: Test CPU (old), Other CPU (new)"), std::string::npos) << all;
  EXPECT_NE(all.find("threads: 2 (old), 1 (new)"), std::string::npos) << all;
  EXPECT_NE(all.find("instruction set: avx512 (old), avx2 (new)"), std::string::npos) << all;
  EXPECT_NE(all.find("the new run was noisy"), std::string::npos) << all;
  const std::string text = FormatComparison(MadeUpReport(0.6, 0.01), "a.json", noisy, "b.json", cmp);
  EXPECT_NE(text.find("new  b.json: Other CPU, avx2, 1 thread, gravity-bench 1.1.0"), std::string::npos) << text;
  EXPECT_NE(text.find("no difference"), std::string::npos) << text;
}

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

TEST(ReadReportFile, RefusesWhatIsNotASchema2Report) {
  nlohmann::ordered_json schema3 = ToJson(MadeUpReport(0.6, 0.01));
  schema3["schema"] = 3;
  nlohmann::ordered_json schema1 = ToJson(MadeUpReport(0.6, 0.01));
  schema1.erase("schema");
  nlohmann::ordered_json missing = ToJson(MadeUpReport(0.6, 0.01));
  missing.erase("cpu");
  nlohmann::ordered_json wrongType = ToJson(MadeUpReport(0.6, 0.01));
  wrongType["results"][0]["cost_ns_ci95"] = "narrow";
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
      {"schema 1", WriteFile("schema1.json", schema1.dump()), "holds results of schema 1"},
      {"schema 3", WriteFile("schema3.json", schema3.dump()), "holds results of schema 3"},
      {"a field missing", WriteFile("missing.json", missing.dump()), "malformed gravity-bench result: key 'cpu'"},
      {"a field of another type", WriteFile("type.json", wrongType.dump()), "malformed field cost_ns_ci95"},
  };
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
