// The real gravity-bench given bad arguments and bad files: one line on
// standard error saying what is wrong, status 2, nothing on standard output.
// Also one short run and comparisons that work, read as a user or a script
// would, and output that cannot be written.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report_files.h"

namespace {

using bench_test::MadeUpReport;
using bench_test::WriteFile;
using bench_test::WriteReport;

// Holds one run of the program: the exit status (128 plus the signal number if a signal ended it),
// then standard output and standard error as text.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, because the
// iterator over an unopened stream is already at its end.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Wraps an argument in single quotes for the shell. Each single quote inside becomes '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the benchmark through the shell with every argument quoted. Standard error always goes to a
// test file. Standard output goes to `stdoutTo` if one is given, or else to a test file. Standard
// input comes from /dev/null, so the program can never wait on a terminal.
Outcome RunBench(const std::vector<std::string>& args, const std::string& stdoutTo = "") {
  const std::string out = stdoutTo.empty() ? bench_test::TestPath("out") : stdoutTo;
  const std::string err = bench_test::TestPath("err");
  std::string command = Quoted(GRAVITY_BENCH_PATH);
  for (const std::string& a : args) command.append(" ").append(Quoted(a));
  command.append(" >").append(Quoted(out)).append(" 2>").append(Quoted(err)).append(" </dev/null");
  const int raw = std::system(command.c_str());
  Outcome o;
  // A normal exit gives its own status. A death by signal is mapped to 128 plus the signal, as
  // shells report it, so SIGSEGV (11) reads as 139.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  // When output went to a path the caller chose, such as /dev/full, nothing is read back and `out`
  // stays empty.
  o.out = stdoutTo.empty() ? ReadAll(out) : "";
  o.err = ReadAll(err);
  return o;
}

// Every case must exit with status 2, print nothing on standard output, and write one line on
// standard error. That line starts with the program's name and holds the case's message.
TEST(GravityBenchCli, EveryBadInputGetsOneLineAndStatus2) {
  nlohmann::ordered_json schema1 = bench::ToJson(MadeUpReport(0.6, 0.01));
  // A report with no "schema" key, and one claiming schema 4, stand for results from versions
  // older and newer than the reader accepts.
  schema1.erase("schema");
  nlohmann::ordered_json schema4 = bench::ToJson(MadeUpReport(0.6, 0.01));
  schema4["schema"] = 4;
  nlohmann::ordered_json wideN = bench::ToJson(MadeUpReport(0.6, 0.01));
  // 4294967298 is past the largest 32-bit unsigned value (4294967296 - 1), so the field cannot be
  // read as a count.
  wideN["results"][0]["n"] = 4294967298u;
  // results and count_at_40ms, and a schema nested 300,000 levels deep.
  std::string deep = R"({"results": [], "count_at_40ms": 1, "schema": )";
  // All opening brackets come first and all closing ones after, so the text is still well-formed
  // JSON and only its depth is wrong.
  deep.append(300000, '[');
  deep.append(300000, ']');
  deep += "}";
  // A file past the size limit, sparse: 40 MB of nothing on disk.
  const std::string huge = bench_test::TestPath("huge.json");
  { std::ofstream(huge, std::ios::binary) << "{"; }
  // Extends the one-byte file to 40 << 20 = 41,943,040 bytes, past 32 MiB, without writing the
  // bytes.
  ASSERT_EQ(::truncate(huge.c_str(), 40 << 20), 0);
  // A pipe nobody writes.
  const std::string fifo = bench_test::TestPath("fifo.json");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string good = WriteReport("cli_good.json", MadeUpReport(0.6, 0.01));
  const std::string malformed = WriteFile("cli_malformed.json", "{\"schema\": 2,");
  const std::string foreign = WriteFile("cli_foreign.json", "{\"name\": \"x\"}");
  const std::string old = WriteFile("cli_schema1.json", schema1.dump());
  const std::string newer = WriteFile("cli_schema4.json", schema4.dump());
  const std::string wide = WriteFile("cli_wide.json", wideN.dump());
  const std::string deepFile = WriteFile("cli_deep.json", deep);
  // This path is never created, so reading it fails.
  const std::string missing = ::testing::TempDir() + "gravity_bench_cli_no_such.json";
  const struct {
    std::vector<std::string> args;
    std::string message;  // a part of the line
  } cases[] = {
      {{"--frobnicate"}, "bad argument '--frobnicate': unknown option"},
      {{"1"}, "bad argument '1': N must be an integer from 2 to 7500"},
      {{"7501"}, "bad argument '7501': N must be an integer from 2 to 7500"},
      {{"2.5"}, "N must be an integer from 2 to 7500"},
      {{"many"}, "N must be an integer from 2 to 7500"},
      {{""}, "N must be an integer from 2 to 7500"},
      {{"99999999999999999999"}, "N must be an integer from 2 to 7500"},
      {{"--max-time", "0"}, "bad argument '0': --max-time needs a positive number of seconds"},
      {{"--max-time", "-3"}, "--max-time needs a positive number of seconds"},
      {{"--max-time=soon"}, "bad argument 'soon': --max-time needs a positive number"},
      {{"--max-time", "nan"}, "--max-time needs a positive number of seconds"},
      {{"--max-time", "inf"}, "--max-time needs a positive number of seconds"},
      {{"--max-time", "5s"}, "--max-time needs a positive number of seconds"},
      {{"--max-time"}, "bad argument '--max-time': needs a number of seconds"},
      {{"--max-time", "1e308"}, "bad argument '1e308': --max-time needs a positive number of seconds, at most 3600"},
      {{"--max-time", "3601"}, "at most 3600"},
      {{"--max-time", "5", "--max-time", "6"}, "bad argument '--max-time': given twice"},
      {{"--json", "--json"}, "bad argument '--json': given twice"},
      {{"--quick", "--isa=scalar", "--isa", "scalar"}, "bad argument '--isa': given twice"},
      {{"1000", "2000", "1000"}, "bad argument '1000': N given twice"},
      {{"--threshold", "5"}, "bad argument '--threshold': goes with --compare only"},
      {{"--json", "--markdown"}, "bad argument '--markdown': goes with text output, not with --json"},
      {{"--compare", good, good, "--threshold", "-1"}, "--threshold needs a number of per cent"},
      {{"--compare", good, good, "--threshold", "1", "--threshold", "2"}, "'--threshold': given twice"},
      {{"--compare", good, good, "--compare", good, good}, "'--compare': given twice"},
      {{"--threads", "3"}, "threads must be 1 or 2"},
      {{"--isa", "mmx"}, "not one of scalar, avx2, avx512"},
      {{"--compare"}, "bad argument '--compare': needs two result files"},
      {{"--compare", good}, "needs two result files"},
      {{"--compare", good, good, "--json"}, "takes no other arguments"},
      {{"--json", "--compare", good, good}, "takes no other arguments"},
      {{"--compare", missing, good}, missing + " cannot be read"},
      {{"--compare", good, malformed}, malformed + " is not JSON"},
      {{"--compare", foreign, good}, foreign + " is not a gravity-bench result"},
      {{"--compare", old, good}, old + " holds results of schema 1"},
      {{"--compare", good, newer}, newer + " holds results of schema 4"},
      {{"--compare", good, wide}, wide + " holds a malformed field n"},
      {{"--compare", deepFile, good}, deepFile + " nests deeper than 16 levels"},
      {{"--compare", "/dev/zero", good}, "/dev/zero is larger than 32 MiB"},
      {{"--compare", good, huge}, huge + " is larger than 32 MiB"},
      {{"--compare", fifo, good}, fifo + " gave no complete data within 3 s"},
      {{"--compare", good, "/"}, "/ cannot be read: Is a directory"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Each argument is shown in brackets, so an empty argument still appears in a failure message,
    // as [].
    for (const std::string& a : c.args) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    const Outcome o = RunBench(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.find("gravity-bench: "), 0u) << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // This must come before the line count check. On an empty string, size() - 1 wraps to npos,
    // which is also what find returns when nothing is found, so that check would pass.
    ASSERT_FALSE(o.err.empty());
    // The first newline sits at the last character only when the output is exactly one line ending
    // in a newline.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "more than one line: " << o.err;
  }
}

// Each comparison's exit status carries the verdict: 0 when the new run is faster, the same, or
// slower within the threshold, and 1 when it is slower beyond it.
TEST(GravityBenchCli, ComparesTwoFilesWithAStatusForTheVerdict) {
  const std::string a = WriteReport("cli_a.json", MadeUpReport(0.6, 0.01));
  const std::string faster = WriteReport("cli_b.json", MadeUpReport(0.5, 0.01, "avx2"));
  // 0.63 / 0.6 = 1.05, the ratio printed as "new/old 1.050". A threshold of 6 % lets it pass with
  // status 0, and 4 % does not.
  const std::string slower = WriteReport("cli_c.json", MadeUpReport(0.63, 0.01));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string verdict;
  } cases[] = {
      {{"--compare", a, faster}, 0, "verdict: faster at N = 7500"},
      {{"--compare", a, a}, 0, "verdict: no difference at N = 7500"},
      {{"--compare", a, slower}, 1, "verdict: slower at N = 7500 (new/old 1.050); slower beyond the threshold"},
      {{"--compare", a, slower, "--threshold", "6"}, 0, "no slowdown beyond the threshold, status 0 (threshold 6 %)"},
      {{"--compare", a, slower, "--markdown", "--threshold=4"}, 1, "| 7500 | "},
  };
  for (const auto& c : cases) {
    // The last argument tells the cases apart, since the first is always --compare.
    SCOPED_TRACE(c.args.back());
    const Outcome o = RunBench(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.out.find(c.verdict), std::string::npos) << o.out;
  }
  // `faster` was made with avx2, while `a` keeps MadeUpReport's default of avx512. The mismatch is
  // warned about on standard error without changing the verdict.
  const Outcome o = RunBench({"--compare", a, faster});
  EXPECT_NE(o.err.find("warning: the runs differ in instruction set: avx512 (old), avx2 (new)"), std::string::npos)
      << o.err;
}

// Output that cannot be written is one line on standard error and status 3,
// never status 0 or a verdict's.
TEST(GravityBenchCli, AWriteErrorHasAStatusOfItsOwn) {
  // Writing to /dev/full fails with ENOSPC. A benchmark run, a comparison and the help text must
  // all report this with status 3.
  const std::string a = WriteReport("cli_full.json", MadeUpReport(0.6, 0.01));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--json", "--quick", "--max-time", "0.1", "2"}, {"--compare", a, a}, {"--help"}}) {
    SCOPED_TRACE(args.front());
    const Outcome o = RunBench(args, "/dev/full");
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("gravity-bench: cannot write the results to standard output: No space left on device\n"),
              std::string::npos)
        << o.err;
  }
}

// A short run's JSON is one whole object of schema 3 and nothing else, with
// every round's frames, and --compare reads it.
TEST(GravityBenchCli, AShortRunWritesOneJsonObject) {
  // Two counts, 2 and 100, with a 0.1 s limit keep the run short.
  const Outcome o = RunBench({"--json", "--quick", "--max-time", "0.1", "2", "100"});
  ASSERT_EQ(o.status, 0) << o.err;
  // With exceptions off, text that does not parse gives a discarded value instead of throwing, so
  // the assertion below can show the output.
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(o.out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << o.out;
  EXPECT_EQ(j["schema"], 3);
  EXPECT_GE(j["rounds"].get<int>(), 6);
  // Each series keeps one median per round and one set of frame figures per round.
  EXPECT_EQ(j["results"][1]["round_ms"].size(), j["rounds"].get<std::size_t>());
  EXPECT_EQ(j["results"][1]["frame_times_ms"].size(), j["rounds"].get<std::size_t>());
  // 20 characters is the length of a UTC timestamp to the second with a trailing Z, the form
  // MadeUpReport uses.
  EXPECT_EQ(j["machine"]["start_time"].get<std::string>().size(), 20u);
  ASSERT_EQ(j["results"].size(), 2u);
  EXPECT_EQ(j["results"][0]["n"], 2);
  EXPECT_EQ(j["results"][1]["n"], 100);
  EXPECT_GE(j["results"][1]["frames"].get<int>(), 6);
  const auto count = j["count_at_40ms"].get<std::int64_t>();
  EXPECT_GE(count, 0);
  // The reported count is capped at 7500. The uncapped figure can only be equal or larger.
  EXPECT_LE(count, 7500);
  EXPECT_GE(j["count_at_40ms_uncapped"].get<std::int64_t>(), count);
  // The run counts as noisy exactly when it carries at least one warning.
  EXPECT_EQ(j["noisy"].get<bool>(), !j["warnings"].empty());
  EXPECT_EQ(bench::ReportFromJson(j).results.size(), 2u);
  // Comparing the file with itself must read back the program's own output and find no difference
  // at its largest count, 100.
  const std::string file = WriteFile("cli_run.json", o.out);
  const Outcome c = RunBench({"--compare", file, file});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find("verdict: no difference at N = 100"), std::string::npos) << c.out;
}

}  // namespace
