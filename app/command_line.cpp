/*
 * Turns the program's arguments into one CommandLine. --help and --version stop the scan at once,
 * and --benchmark takes its seconds either from the next argument or after '='. --json is accepted
 * only together with a benchmark. Every refusal goes through Bad, which returns a kBadArgument
 * line carrying the message for the caller to print. The help and version texts are also built
 * here, with the version fixed at build time by GRAVITY_VERSION.
 */
#include "app/command_line.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/mode_guardian_name.h"

#ifndef GRAVITY_VERSION
// Used only when the build defines no GRAVITY_VERSION.
#define GRAVITY_VERSION "unknown"
#endif

namespace app {
namespace {

// For example, "-x" yields "gravity: unknown argument '-x' (try --help)".
CommandLine Bad(const std::string& why) {
  CommandLine line;
  line.action = CommandLine::Action::kBadArgument;
  line.error = "gravity: " + why + " (try --help)";
  return line;
}

// A positive, finite number of seconds up to the limit, written as a whole
// number or a decimal; nothing before or after it.
std::optional<double> Seconds(std::string_view text) {
  // strtod would skip leading whitespace on its own, so this test is what refuses " 5".
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  // A string_view need not end in '\0', and strtod reads until one, so it parses a terminated
  // copy.
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(copy.c_str(), &end);
  // A trailing '\0' check refuses "5s". errno catches overflow, isfinite refuses "inf", and
  // !(seconds > 0) refuses 0, negatives and NaN.
  if (*end != '\0' || errno != 0 || !std::isfinite(seconds) || !(seconds > 0) ||
      seconds > kMaxBenchmarkSeconds) {
    return std::nullopt;
  }
  return seconds;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& args) {
  CommandLine line;
  // Arguments are read in order and the first decision returns, so "--help -x" prints help while
  // "-x --help" is a bad argument.
  for (std::size_t a = 0; a < args.size(); ++a) {
    const std::string_view arg = args[a];
    if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    }
    if (arg == "--json") {
      line.json = true;
      continue;
    }
    std::optional<std::string_view> value;
    if (arg == "--benchmark") {
      if (a + 1 >= args.size()) return Bad("--benchmark needs a number of seconds");
      // The increment consumes the value so the loop does not read it again as an option. Any text
      // is taken, so "--benchmark --json" refuses "--json" as a number of seconds.
      value = args[++a];
    } else if (arg.substr(0, 12) == "--benchmark=") {
      value = arg.substr(12);
    }
    if (value) {
      // A second --benchmark is refused in either form, even with the same value.
      if (line.benchmarkSeconds) return Bad("--benchmark is given twice");
      line.benchmarkSeconds = Seconds(*value);
      if (!line.benchmarkSeconds) {
        return Bad("bad number of seconds for --benchmark '" + std::string(*value) +
                   "': it must be more than 0 and at most " +
                   std::to_string(static_cast<long>(kMaxBenchmarkSeconds)));
      }
      continue;
    }
    return Bad("unknown argument '" + std::string(arg) + "'");
  }
  // This is checked after the loop, so --json may come before or after --benchmark.
  if (line.json && !line.benchmarkSeconds) return Bad("--json goes only with --benchmark SECONDS");
  return line;
}

std::string UsageText() {
  return "usage: gravity [--benchmark SECONDS [--json]]\n"
         "       gravity --help | --version\n"
         "\n"
         "A fullscreen gravity demo that doubles as a rough benchmark: point\n"
         "masses attract one another, and the number of particles adapts so that a\n"
         "frame takes about 40 ms. The heads-up line at the bottom left shows the\n"
         "frame rate and a running average of the particle count. Space ends it;\n"
         "nothing else does (a close request is ignored).\n"
         "\n"
         "  --benchmark SECONDS  run as usual, end by itself after SECONDS (more than\n"
         "                       0, at most 86400) of the frame loop and print one\n"
         "                       line: the heads-up line's particle count and frame\n"
         "                       rate as they are on screen then, the display size\n"
         "                       and the OpenGL renderer. Space or a signal before\n"
         "                       then ends it as usual and prints nothing.\n"
         "  --json               print that line as one JSON object, with the version\n"
         "  --help               print this and exit\n"
         "  --version            print the version and exit\n"
         "\n"
         "Exit status: 0 after Space (or a --benchmark run's end); 1 when it cannot\n"
         "start, loses its display or cannot write its line; 2 for a bad argument;\n"
         "128 + the signal's number after SIGINT, SIGTERM or SIGHUP, with the\n"
         "desktop's display mode given back (a second signal ends it at once).\n"
         "\n"
         "On Linux a small helper process, " +
         std::string(platform::kModeGuardianName) +
         ", gives the desktop its\n"
         "display mode back when the program dies without doing so itself (a crash,\n"
         "kill -9).\n"
         "\n"
         "gravity-bench times the gravity step alone, without a display.\n";
}

const char* ProgramVersion() { return GRAVITY_VERSION; }

std::string VersionText() { return std::string("gravity ") + ProgramVersion(); }

}  // namespace app
