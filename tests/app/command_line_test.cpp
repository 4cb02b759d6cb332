// gravity's command line read into what the program does: every argument
// it does not know, and every number of seconds it cannot use, is a bad
// command line, whatever comes with it.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using app::CommandLine;
using app::ParseCommandLine;
using Action = CommandLine::Action;

// One expected reading: the arguments, the action, and for kRun the benchmark seconds (nullopt for
// a plain run) and whether --json was set.
struct Case {
  std::vector<std::string_view> args;
  Action action;
  std::optional<double> seconds;
  bool json;
};

// Covers both spellings, "--benchmark N" and "--benchmark=N", the smallest and largest seconds
// tried (0.001 and 86400), and --json on either side of --benchmark.
TEST(CommandLineTest, ReadsWhatTheProgramIsToDo) {
  const Case cases[] = {
      {{}, Action::kRun, std::nullopt, false},
      {{"--help"}, Action::kHelp, std::nullopt, false},
      {{"-h"}, Action::kHelp, std::nullopt, false},
      {{"--version"}, Action::kVersion, std::nullopt, false},
      // Answered at once, whatever follows.
      {{"--help", "--bogus"}, Action::kHelp, std::nullopt, false},
      {{"--benchmark", "5", "--version"}, Action::kVersion, std::nullopt, false},
      {{"--benchmark", "30"}, Action::kRun, 30.0, false},
      {{"--benchmark=2.5"}, Action::kRun, 2.5, false},
      {{"--benchmark", "0.001"}, Action::kRun, 0.001, false},
      {{"--benchmark", "86400"}, Action::kRun, 86400.0, false},
      {{"--benchmark", "10", "--json"}, Action::kRun, 10.0, true},
      {{"--json", "--benchmark", "10"}, Action::kRun, 10.0, true},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The arguments joined by spaces go into SCOPED_TRACE, so a failing case names its command
    // line.
    for (auto arg : c.args) shown.append(arg).append(" ");
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    // For help and version only the action is checked; seconds, json and error are not compared.
    if (c.action != Action::kRun) continue;
    EXPECT_EQ(line.benchmarkSeconds, c.seconds);
    EXPECT_EQ(line.json, c.json);
    EXPECT_TRUE(line.error.empty());
  }
}

// Each line must give kBadArgument and an error that starts with "gravity: ", contains the named
// text and holds no newline.
TEST(CommandLineTest, RefusesWhatItCannotUseInOneLineNamingIt) {
  struct Bad {
    std::vector<std::string_view> args;
    std::string_view named;  // what the line must name
  };
  const Bad cases[] = {
      {{"--bogus"}, "'--bogus'"},
      {{"extra"}, "'extra'"},
      {{"-v"}, "'-v'"},
      {{""}, "''"},
      {{"--benchmark"}, "--benchmark needs a number of seconds"},
      {{"--benchmark", "0"}, "'0'"},
      {{"--benchmark", "-1"}, "'-1'"},
      {{"--benchmark", "abc"}, "'abc'"},
      {{"--benchmark", "5s"}, "'5s'"},
      {{"--benchmark", " 5"}, "' 5'"},
      {{"--benchmark", ""}, "''"},
      {{"--benchmark", "nan"}, "'nan'"},
      {{"--benchmark", "inf"}, "'inf'"},
      {{"--benchmark", "86400.5"}, "'86400.5'"},
      {{"--benchmark", "1e300"}, "'1e300'"},
      {{"--benchmark="}, "''"},
      {{"--benchmark", "5", "--benchmark", "6"}, "given twice"},
      {{"--benchmark", "5", "extra"}, "'extra'"},
      {{"--json"}, "--json goes only with --benchmark"},
      // A bad argument before --help is refused; the command line is read in order.
      {{"--bogus", "--help"}, "'--bogus'"},
  };
  for (const Bad& c : cases) {
    std::string shown;
    // Brackets make the empty argument and the one with a leading space visible in the trace, as
    // "[ 5]".
    for (auto arg : c.args) shown.append("[").append(arg).append("] ");
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, Action::kBadArgument);
    // rfind from position 0 matches only at the start, so this tests a prefix.
    EXPECT_EQ(line.error.rfind("gravity: ", 0), 0u) << line.error;
    EXPECT_NE(line.error.find(c.named), std::string::npos) << line.error;
    EXPECT_EQ(line.error.find('\n'), std::string::npos) << line.error;
  }
}

// The usage text must mention each option, the 86400 limit, the exit statuses and both other
// programs; the version text is "gravity " followed by ProgramVersion.
TEST(CommandLineTest, UsageNamesTheOptionsTheExitStatusesAndTheOtherPrograms) {
  const std::string usage = app::UsageText();
  for (const char* needed : {"--benchmark SECONDS", "--json", "--help", "--version", "Space", "Exit status",
                             "86400", "grav-mode-guard", "gravity-bench"}) {
    EXPECT_NE(usage.find(needed), std::string::npos) << needed;
  }
  EXPECT_EQ(app::VersionText(), std::string("gravity ") + app::ProgramVersion());
}

}  // namespace
