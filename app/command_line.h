// gravity's command line. Without arguments the program runs as it always
// has; the options only add ways to ask what it is, and a timed run that
// prints the heads-up figures at its end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The longest timed run: a day. The millisecond clock the frame loop
// reads wraps after 49 days, well beyond it.
inline constexpr double kMaxBenchmarkSeconds = 86400;

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kBadArgument };
  Action action = Action::kRun;
  // Set for a timed run: end after this many seconds and print the figures.
  std::optional<double> benchmarkSeconds;
  bool json = false;  // print them as one JSON object
  // For kBadArgument: the one line to print, "gravity: ...", no newline.
  std::string error;
};

// Reads the arguments after the program's name, in order. --help and
// --version answer at once; the first argument that cannot be used makes
// the whole command line a bad one.
CommandLine ParseCommandLine(const std::vector<std::string_view>& args);

// What --help prints.
std::string UsageText();

// The version, from the top CMakeLists.txt ("1.2.0").
const char* ProgramVersion();

// What --version prints: "gravity VERSION", no newline.
std::string VersionText();

}  // namespace app
