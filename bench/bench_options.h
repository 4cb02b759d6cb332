// gravity-bench's command line: its usage text and its options, checked.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulation/step_isa.h"

namespace bench {

extern const char* const kUsage;

// A bad command line: the argument at fault and why, printed as
// "gravity-bench: bad argument 'ARG': WHY (try --help)".
struct BadArgument : std::runtime_error {
  BadArgument(std::string arg, const std::string& why) : std::runtime_error(why), argument(std::move(arg)) {}
  std::string argument;
};

inline constexpr double kDefaultMaxTimeS = 20;
inline constexpr double kQuickMaxTimeS = 3;
inline constexpr double kLongestMaxTimeS = 3600;
inline constexpr std::size_t kMostCounts = 16;

struct Options {
  enum class Action { kMeasure, kCompare, kHelp, kVersion };
  Action action = Action::kMeasure;
  bool json = false;
  bool markdown = false;
  bool quick = false;
  double maxTimeS = kDefaultMaxTimeS;
  std::optional<simulation::StepIsa> isa;
  std::optional<std::int32_t> threads;
  std::vector<std::int32_t> counts;  // default 1000 2000 4000 7500
  std::string oldPath, newPath;
  double thresholdPercent = 0;       // --compare's; its default from bench_compare.h
};

// Throws BadArgument. Every option may be given once, every N once;
// --compare takes --threshold and --markdown only.
Options ParseOptions(int argc, const char* const* argv);

}  // namespace bench
