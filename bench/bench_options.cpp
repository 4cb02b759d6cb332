/*
 * Turns gravity-bench's command line into an Options value, or throws BadArgument naming the
 * argument at fault. ParseOptions reads the arguments once, left to right. Options are matched by
 * two lambdas, one for bare flags and one for options with values. Both record each name in a
 * shared set, so any repeat throws. Anything else not starting with "--" is read as a count N.
 * Rules that depend on more than one argument are checked only after the loop, so arguments may
 * come in any order. ParseNumber and IsaNamed turn option values into numbers and instruction
 * sets.
 */
#include "bench/bench_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "bench/bench_compare.h"
#include "simulation/particles.h"

namespace bench {

// The limits this text states (N from 2 to 7500, at most 16 counts, at most 3600 s, threads 1 or
// 2, threshold default 2) are the ones ParseOptions and its error messages enforce, so a change to
// one needs a change to the other.
const char* const kUsage =
    "usage: gravity-bench [--json | --markdown] [--quick] [--max-time SECONDS]\n"
    "                     [--isa NAME] [--threads N] [N ...]\n"
    "       gravity-bench --compare OLD.json NEW.json [--threshold PERCENT] [--markdown]\n"
    "\n"
    "Times frames of the gravity step on the initial particle store of a\n"
    "1920 x 1080 desktop, for each N (default: 1000 2000 4000 7500; each an\n"
    "integer from 2 to 7500, at most 16 of them). Needs no display and no GL.\n"
    "\n"
    "Every frame starts from the initial store, so each frame of N particles\n"
    "does the same work. The run is cut into rounds, one a second (at least 6,\n"
    "at most 100); in each round every N gets a warm-up frame and then frames\n"
    "of all N are timed in turn until the round's time is up. A round's figure\n"
    "is the median of its frames; an N's figure is the median of its rounds,\n"
    "with a 95 % interval across rounds from order statistics, which assume\n"
    "nothing about how the times are spread. As the rounds are spread over the\n"
    "run, the interval holds how the machine's speed wandered during it, which\n"
    "is what a run just before or after on the same machine is likely to show;\n"
    "it does not hold what another boot, another day, another build of the\n"
    "kernel or a change of clock policy would show. A second line gives the\n"
    "per-frame figures: the median of all frames and its interval across\n"
    "frames, which covers only the jitter between neighbouring frames.\n"
    "\n"
    "For each N it reports:\n"
    "  frame_ms           ms per frame of StepParticles (median, 95 % interval)\n"
    "  cost_ns            ns per pair visit: frame_ms / (N (N - 1))\n"
    "  reference_ms       ms per frame of the StepParticle loop (median of a few)\n"
    "  bound_ms           N(N-1)/2 x the latency of one dependent fmaf: the\n"
    "                     least time the frame's chain of roundings can take\n"
    "  ratio_to_bound     frame_ms / bound_ms (and reference_ms / bound_ms)\n"
    "  cv                 the frame times' standard deviation over their mean\n"
    "  helper_upper,      with two threads: the shares of the frames' rows of\n"
    "  helper_moved       force factors that the main thread took from the\n"
    "                     helper (upper: a particle's pulls of the unmoved\n"
    "                     particles above it; moved: a moved particle's pulls\n"
    "                     on those still to be stepped); it worked out the\n"
    "                     rest itself\n"
    "The fmaf latency is measured before and after the frames (the best figure\n"
    "counts), on the FMA instruction of the instruction set in use.\n"
    "\n"
    "Then the count at 40 ms a frame, what the load control would settle at if\n"
    "drawing were free: the largest N whose predicted frame (the median cost\n"
    "per pair visit at 7500 x N (N - 1)) takes at most 40 ms, capped at 7500\n"
    "as the program's store is, and the same without the cap. Below 2500\n"
    "particles the step runs on one thread: a count there comes from frames\n"
    "timed on that path. Frames at the capped count are timed to confirm it.\n"
    "\n"
    "When other programs or the host took more than 5 % of the processor time\n"
    "of the processors the run may use (Linux: those of its affinity mask;\n"
    "Windows: the whole system), or a median is known to no better than +-2 %\n"
    "or drifted by more over the rounds, it prints a warning on standard error\n"
    "and marks the run noisy. A cgroup's CPU quota is noted.\n"
    "\n"
    "  --json            write one JSON object instead of text (schema 3, with\n"
    "                    the machine and every round's and frame's time; the\n"
    "                    fields are listed in docs/gravity-bench-json.md)\n"
    "  --markdown        the table as a Markdown table\n"
    "  --quick           a run of a few seconds, with fewer frames\n"
    "  --max-time S      the run's time, at most 3600 s (default 20, 3 with\n"
    "                    --quick); at least 6 rounds of a few frames are\n"
    "                    always timed\n"
    "  --isa NAME        use the instruction-set path NAME (scalar, avx2,\n"
    "                    avx512) instead of the widest one this processor\n"
    "                    supports\n"
    "  --threads N       1 runs the step on one thread, 2 with its helper\n"
    "                    thread (for frames of 2500 particles and more, as in\n"
    "                    gravity); without it, what gravity itself uses here\n"
    "                    (2 where the process may run on two or more\n"
    "                    processors)\n"
    "  --compare OLD NEW compare two results written by --json (schema 2 or 3):\n"
    "                    for each N both hold, the ratio of the median costs\n"
    "                    per pair visit with its 95 % interval, and a verdict,\n"
    "                    \"faster\", \"slower\" or \"no difference\", from a\n"
    "                    Mann-Whitney U test at 5 % over the rounds of both\n"
    "                    runs (a schema 2 file has no rounds: its counts are\n"
    "                    judged on the frames' intervals, as gravity-bench 1.1\n"
    "                    did, and the output says so). The verdict of the\n"
    "                    whole comparison is the one at the largest N both hold\n"
    "  --threshold P     with --compare: a slower verdict counts as a slowdown\n"
    "                    (status 1) only when new/old exceeds 1 + P / 100\n"
    "                    (default 2)\n"
    "  --help            print this and exit\n"
    "  --version         print the version and exit\n"
    "\n"
    "Exit status: 0 done (with --compare: no difference, faster, or slower by\n"
    "no more than the threshold); 1 with --compare, slower beyond the\n"
    "threshold; 2 a bad argument or an unreadable, oversized or malformed\n"
    "file, with a one-line error; 3 the output could not be written.\n";

namespace {

// Accepts only a string that strtod reads whole as a finite number within [low, high], both ends
// included. errno is cleared first so that only this call's ERANGE counts: "1e999" overflows and
// "1e-400" underflows, and both are refused, as are "", "5%" and "inf".
double ParseNumber(const std::string& value, double low, double high, const char* why) {
  char* end = nullptr;
  errno = 0;
  const double x = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(x) || x < low || x > high) {
    throw BadArgument(value, why);
  }
  return x;
}

// Only an exact, case-sensitive match of one of the three names listed here is accepted; a StepIsa
// value missing from this list can never be chosen on the command line.
std::optional<simulation::StepIsa> IsaNamed(const std::string& name) {
  using simulation::StepIsa;
  for (StepIsa candidate : {StepIsa::kScalar, StepIsa::kAvx2, StepIsa::kAvx512}) {
    if (name == simulation::StepIsaName(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv) {
  Options o;
  // Holds option names, not values, so "--isa avx2" followed by "--isa=scalar" still counts as
  // given twice.
  std::set<std::string> seen;  // options given so far
  // Set by --json, --quick, --max-time, --isa, --threads and every N; --markdown and --threshold
  // leave it alone, since they may go with --compare.
  bool measuring = false;      // an option or N that --compare cannot go with
  bool threshold = false;
  // The value of the option `name` in `arg` ("--name VALUE", taking the
  // next argument, or "--name=VALUE"), once only.
  int a = 1;
  auto value = [&](const std::string& arg, const std::string& name, const char* missing,
                   std::string* out) -> bool {
    std::string v;
    if (arg == name) {
      // The next argument is taken whatever it is, so "--isa --json" fails as an instruction-set
      // name rather than being read as two options. An empty "--name=" gives an empty value, which
      // every caller refuses.
      if (a + 1 >= argc) throw BadArgument(arg, missing);
      v = argv[++a];
    } else if (arg.rfind(name + "=", 0) == 0) {
      v = arg.substr(name.size() + 1);
    } else {
      return false;
    }
    if (!seen.insert(name).second) throw BadArgument(name, "given twice");
    *out = v;
    return true;
  };
  // Only an exact match counts, so "--json=1" is no flag and is refused as an unknown option.
  auto flag = [&](const std::string& arg, const std::string& name) -> bool {
    if (arg != name) return false;
    if (!seen.insert(name).second) throw BadArgument(name, "given twice");
    return true;
  };
  bool maxTimeGiven = false;
  for (; a < argc; ++a) {
    const std::string arg = argv[a];
    std::string v;
    // Returns at once, so later arguments, even bad ones, are never checked; an earlier bad
    // argument has already thrown.
    if (arg == "--help" || arg == "-h") {
      o.action = Options::Action::kHelp;
      return o;
    }
    if (arg == "--version") {
      o.action = Options::Action::kVersion;
      return o;
    }
    // Both paths are taken unchecked, even if they start with "--". With argc 4 and a at 1,
    // argv[2] and argv[3] are taken and a ends at 3.
    if (flag(arg, "--compare")) {
      if (a + 2 >= argc) throw BadArgument(arg, "needs two result files, OLD.json NEW.json");
      o.action = Options::Action::kCompare;
      o.oldPath = argv[++a];
      o.newPath = argv[++a];
    } else if (value(arg, "--threshold", "needs a number of per cent", &v)) {
      o.thresholdPercent = ParseNumber(v, 0, 1000, "--threshold needs a number of per cent from 0 to 1000");
      threshold = true;
    } else if (flag(arg, "--markdown")) {
      o.markdown = true;
    } else if (flag(arg, "--json")) {
      o.json = measuring = true;
    } else if (flag(arg, "--quick")) {
      o.quick = measuring = true;
    } else if (value(arg, "--max-time", "needs a number of seconds", &v)) {
      o.maxTimeS = ParseNumber(v, 0, kLongestMaxTimeS, "--max-time needs a positive number of seconds, at most 3600");
      // ParseNumber lets 0 through, since its low bound is 0, so zero is refused here. Negatives
      // never reach this check.
      if (!(o.maxTimeS > 0)) throw BadArgument(v, "--max-time needs a positive number of seconds, at most 3600");
      // Remembered so that --quick's shorter default never replaces a time given explicitly, in
      // either order.
      maxTimeGiven = measuring = true;
    } else if (value(arg, "--isa", "needs an instruction-set name", &v)) {
      o.isa = IsaNamed(v);
      if (!o.isa) throw BadArgument(v, "not one of scalar, avx2, avx512");
      measuring = true;
    } else if (value(arg, "--threads", "needs a number of threads", &v)) {
      // Only the exact strings "1" and "2" are accepted, so "02" and "2.0" are refused. The single
      // digit then becomes the number.
      if (v != "1" && v != "2") throw BadArgument(v, "threads must be 1 or 2");
      o.threads = v[0] - '0';
      measuring = true;
    } else if (arg.rfind("--", 0) == 0) {
      throw BadArgument(arg, "unknown option");
    } else {
      char* end = nullptr;
      errno = 0;
      // strtol accepts leading white space and a sign, so " 100" and "+100" are read as 100;
      // trailing characters, overflow and values outside 2..maxParticles are refused.
      const long n = std::strtol(arg.c_str(), &end, 10);
      if (arg.empty() || *end != '\0' || errno != 0 || n < 2 || n > simulation::maxParticles) {
        throw BadArgument(arg, "N must be an integer from 2 to 7500");
      }
      // A repeated N is reported as a repeat even when the list is already full. The size check
      // comes before the push, so the 17th count throws.
      if (std::find(o.counts.begin(), o.counts.end(), n) != o.counts.end()) throw BadArgument(arg, "N given twice");
      if (o.counts.size() == kMostCounts) throw BadArgument(arg, "at most 16 counts of particles");
      o.counts.push_back(static_cast<std::int32_t>(n));
      measuring = true;
    }
  }
  // With --compare, a measuring option or N anywhere on the line is refused. Counts therefore stay
  // empty for a comparison.
  if (o.action == Options::Action::kCompare) {
    if (measuring) throw BadArgument("--compare", "takes no other arguments than the two files, --threshold and --markdown");
    // Without --threshold, the struct's 0 is replaced by kDefaultThresholdPercent from
    // bench_compare.h.
    if (!threshold) o.thresholdPercent = kDefaultThresholdPercent;
  } else {
    if (threshold) throw BadArgument("--threshold", "goes with --compare only");
    if (o.json && o.markdown) throw BadArgument("--markdown", "goes with text output, not with --json");
    // "--quick" alone gives kQuickMaxTimeS, while "--quick --max-time 10" keeps 10.
    if (!maxTimeGiven && o.quick) o.maxTimeS = kQuickMaxTimeS;
    if (o.counts.empty()) o.counts = {1000, 2000, 4000, 7500};
  }
  return o;
}

}  // namespace bench
