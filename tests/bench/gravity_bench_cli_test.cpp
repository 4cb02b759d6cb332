// The real gravity-bench given bad arguments and bad files: one line on
// standard error saying what is wrong, status 2, nothing on standard output.
// Also one short run and one comparison that work, read as a user would.

#include <gtest/gtest.h>

#include <sys/wait.h>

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

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Outcome RunBench(const std::vector<std::string>& args) {
  const std::string out = bench_test::TestPath("out");
  const std::string err = bench_test::TestPath("err");
  std::string command = Quoted(GRAVITY_BENCH_PATH);
  for (const std::string& a : args) command.append(" ").append(Quoted(a));
  command.append(" >").append(Quoted(out)).append(" 2>").append(Quoted(err)).append(" </dev/null");
  const int raw = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  o.out = ReadAll(out);
  o.err = ReadAll(err);
  return o;
}

TEST(GravityBenchCli, EveryBadInputGetsOneLineAndStatus2) {
  nlohmann::ordered_json schema1 = bench::ToJson(MadeUpReport(0.6, 0.01));
  schema1.erase("schema");
  nlohmann::ordered_json schema3 = bench::ToJson(MadeUpReport(0.6, 0.01));
  schema3["schema"] = 3;
  const std::string good = WriteReport("cli_good.json", MadeUpReport(0.6, 0.01));
  const std::string malformed = WriteFile("cli_malformed.json", "{\"schema\": 2,");
  const std::string foreign = WriteFile("cli_foreign.json", "{\"name\": \"x\"}");
  const std::string old = WriteFile("cli_schema1.json", schema1.dump());
  const std::string newer = WriteFile("cli_schema3.json", schema3.dump());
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
      {{"--compare", good, newer}, newer + " holds results of schema 3"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    const Outcome o = RunBench(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.find("gravity-bench: "), 0u) << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    ASSERT_FALSE(o.err.empty());
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "more than one line: " << o.err;
  }
}

TEST(GravityBenchCli, ComparesTwoFiles) {
  const std::string a = WriteReport("cli_a.json", MadeUpReport(0.6, 0.01));
  const std::string b = WriteReport("cli_b.json", MadeUpReport(0.5, 0.01, "avx2"));
  const Outcome o = RunBench({"--compare", a, b});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("faster"), std::string::npos) << o.out;
  EXPECT_NE(o.err.find("warning: the runs differ in instruction set: avx512 (old), avx2 (new)"), std::string::npos)
      << o.err;
}

// A short run's JSON is one whole object of schema 2 and nothing else.
TEST(GravityBenchCli, AShortRunWritesOneJsonObject) {
  const Outcome o = RunBench({"--json", "--quick", "--max-time", "0.1", "2", "100"});
  ASSERT_EQ(o.status, 0) << o.err;
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(o.out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << o.out;
  EXPECT_EQ(j["schema"], 2);
  ASSERT_EQ(j["results"].size(), 2u);
  EXPECT_EQ(j["results"][0]["n"], 2);
  EXPECT_EQ(j["results"][1]["n"], 100);
  EXPECT_GE(j["results"][1]["frames"].get<int>(), 9);
  const auto count = j["count_at_40ms"].get<std::int64_t>();
  EXPECT_GE(count, 0);
  EXPECT_LE(count, 7500);
  EXPECT_GE(j["count_at_40ms_uncapped"].get<std::int64_t>(), count);
  EXPECT_EQ(j["noisy"].get<bool>(), !j["warnings"].empty());
  EXPECT_EQ(bench::ReportFromJson(j).results.size(), 2u);
}

}  // namespace
