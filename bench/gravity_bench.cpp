// gravity-bench: how fast the gravity step runs, without a display.
//
// Steps the store that BuildParticleStore makes for a 1920 x 1080 desktop and
// compares the whole-frame step with the plain StepParticle loop and with the
// bound that the step's own rules set: a frame of N particles contains a
// chain of N(N-1)/2 dependent fused multiply-adds (see
// simulation/step_frame_algorithm.h), so it cannot take less than that many
// times the latency of one, which is measured here in the same run.
//
// The measured quantity is the cost of one pair visit, a frame's time over
// its N (N - 1) visits. Frames of every count are timed in turn, each from
// the initial store, until the 95 % interval of each count's median is
// narrow enough (bench_stats.h) or the run's time is up; the count at 40 ms
// a frame is then worked out from the cost (count_from_cost.h) and one count
// of frames there is timed to confirm it. Around all of it, the processor
// time that other programs took is measured (cpu_load.h), and a run that was
// disturbed says so.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <nlohmann/json.hpp>

#include "bench/bench_compare.h"
#include "bench/bench_json.h"
#include "bench/bench_report.h"
#include "bench/bench_stats.h"
#include "bench/count_from_cost.h"
#include "bench/cpu_load.h"
#include "bench/fmaf_chains.h"
#include "bench/progress_line.h"
#include "bench/timed_series.h"
#include "platform/cpu.h"
#include "simulation/particles.h"
#include "simulation/step_isa.h"
#include "simulation/step_threads.h"
#include "simulation/store_snapshot.h"

#ifndef GRAVITY_BENCH_FLAGS
#define GRAVITY_BENCH_FLAGS "unknown"
#endif
#ifndef GRAVITY_VERSION
#define GRAVITY_VERSION "unknown"
#endif

namespace {

using namespace simulation;
using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "usage: gravity-bench [--json] [--quick] [--max-time SECONDS] [--isa NAME]\n"
    "                     [--threads N] [N ...]\n"
    "       gravity-bench --compare OLD.json NEW.json\n"
    "\n"
    "Times frames of the gravity step on the initial particle store of a\n"
    "1920 x 1080 desktop, for each N (default: 1000 2000 4000 7500; each an\n"
    "integer from 2 to 7500). Needs no display and no GL.\n"
    "\n"
    "Every frame starts from the initial store, so each frame of N particles\n"
    "does the same work. Frames of every N are timed in turn, after a warm-up,\n"
    "for half the time the run may take, then each N until the 95 % interval\n"
    "of its median frame time is within +-1 % of it and the median has not\n"
    "drifted (the first half of the frames against the second), or the time\n"
    "is up. Medians come with 95 % intervals from order statistics, which\n"
    "assume nothing about how the times are spread.\n"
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
    "the run could use, or a median stays known to no better than +-2 %, it\n"
    "prints a warning on standard error and marks the run noisy.\n"
    "\n"
    "  --json            write one JSON object instead of text (schema 2; the\n"
    "                    fields are listed in docs/gravity-bench-json.md)\n"
    "  --quick           a run of a few seconds, with fewer frames\n"
    "  --max-time S      time frames for S / 2 seconds at least and S at most\n"
    "                    (default 20, 3 with --quick), even where the medians\n"
    "                    are not yet known to +-1 %; a minimum of frames is\n"
    "                    always timed\n"
    "  --isa NAME        use the instruction-set path NAME (scalar, avx2,\n"
    "                    avx512) instead of the widest one this processor\n"
    "                    supports\n"
    "  --threads N       1 runs the step on one thread, 2 with its helper\n"
    "                    thread (for frames of 2500 particles and more, as in\n"
    "                    gravity); without it, what gravity itself uses here\n"
    "                    (2 where the process may run on two or more\n"
    "                    processors)\n"
    "  --compare OLD NEW compare two results written by --json: for each N\n"
    "                    both hold, the ratio of the median costs per pair\n"
    "                    visit with its interval, or \"no difference\" where\n"
    "                    the two intervals overlap\n"
    "  --help            print this and exit\n"
    "  --version         print the version and exit\n"
    "\n"
    "A bad argument or an unreadable file gets a one-line error and exit\n"
    "status 2.\n";

constexpr double kFrameBudgetMs = 40;
constexpr std::int32_t kCountSeriesN = maxParticles;  // the count's cost is measured here
constexpr double kDefaultMaxTimeS = 20;
constexpr double kQuickMaxTimeS = 3;
constexpr double kWideShare = 0.02;  // an interval or drift beyond +-2 % makes a run noisy

// How much of each kind of frame a run times.
struct Effort {
  bench::StoppingRule rule;
  std::int32_t warmupFrames;
  std::int32_t referenceFrames;
  std::int32_t confirmFrames;
};

constexpr Effort kFullEffort{{30, 0.01, 0.02}, 2, 3, 15};
constexpr Effort kQuickEffort{{9, 0.01, 0.02}, 1, 1, 5};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One frame of StepParticles from the initial store, in ms. Nothing waits
// for the helper between frames, as nothing does in gravity: a helper still
// busy with the last frame (one starved of processor time by other
// programs) leaves the next frame to the main thread alone.
double TimeStepFrame(const StoreSnapshot& initial, std::int32_t n) {
  initial.Restore();
  const auto t0 = Clock::now();
  StepParticles(n);
  const auto t1 = Clock::now();
  return Ms(t1 - t0);
}

// Median ms of `frames` frames of the StepParticle loop after one warm-up.
double ReferenceMs(const StoreSnapshot& initial, std::int32_t n, std::int32_t frames) {
  std::vector<double> ms;
  for (std::int32_t f = 0; f <= frames; ++f) {
    initial.Restore();
    const auto t0 = Clock::now();
    for (std::int32_t i = 0; i < n; ++i) StepParticle(i, n);
    const auto t1 = Clock::now();
    if (f > 0) ms.push_back(Ms(t1 - t0));
  }
  initial.Restore();
  return bench::Median(ms);
}

// Latency of one dependent fmaf, in ns: the best of a few runs of two
// side-by-side chains, as in the step itself. Interruptions and slower clocks
// only ever add time, so the best run is the hardware's figure.
double FmafLatencyNs() {
  volatile float a = 1e-3f;
  volatile float b = 1e-3f;
  constexpr std::int64_t kSteps = std::int64_t{1} << 24;
  double best = 1e300;
  for (int r = 0; r < 5; ++r) {
    float x = 1;
    float y = 2;
    const auto t0 = Clock::now();
    bench::RunFmafChains(ActiveStepIsa(), kSteps, a, b, &x, &y);
    const auto t1 = Clock::now();
    volatile float sink = x + y;
    (void)sink;
    best = std::min(best, Ms(t1 - t0) * 1e6 / static_cast<double>(kSteps));
  }
  return best;
}

std::string CpuName() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int regs[12];
  unsigned int top = __get_cpuid_max(0x80000000u, nullptr);
  if (top >= 0x80000004u) {
    for (unsigned int k = 0; k < 3; ++k) {
      __get_cpuid(0x80000002u + k, &regs[4 * k], &regs[4 * k + 1], &regs[4 * k + 2], &regs[4 * k + 3]);
    }
    char brand[49];
    std::memcpy(brand, regs, 48);
    brand[48] = '\0';
    std::string s(brand);
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    if (first != std::string::npos) return s.substr(first, last - first + 1);
  }
#endif
  return "unknown";
}

std::string CompilerName() {
#if defined(__clang__)
  return std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
  return std::string("GCC ") + __VERSION__;
#else
  return "unknown";
#endif
}

double Share(std::int64_t fromHelper, std::int64_t own) {
  return fromHelper + own > 0 ? static_cast<double>(fromHelper) / static_cast<double>(fromHelper + own) : 0.0;
}

[[noreturn]] void BadArgument(const std::string& arg, const char* why) {
  std::fprintf(stderr, "gravity-bench: bad argument '%s': %s (try --help)\n", arg.c_str(), why);
  std::exit(2);
}

// Whether `arg` is the option `name`, as "--name VALUE" (taking the next
// argument) or "--name=VALUE"; its value in *value.
bool OptionValue(const std::string& arg, const std::string& name, const char* missing, int argc, char** argv,
                 int* a, std::string* value) {
  if (arg == name) {
    if (*a + 1 >= argc) BadArgument(arg, missing);
    *value = argv[++*a];
    return true;
  }
  if (arg.rfind(name + "=", 0) == 0) {
    *value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

bool ParseIsa(const std::string& name, StepIsa* isa) {
  for (StepIsa candidate : {StepIsa::kScalar, StepIsa::kAvx2, StepIsa::kAvx512}) {
    if (name == StepIsaName(candidate)) {
      *isa = candidate;
      return true;
    }
  }
  return false;
}

struct Options {
  bool json = false;
  bool quick = false;
  std::optional<double> maxTimeS;
  std::vector<std::int32_t> counts;
  bool compare = false;
  std::string oldPath, newPath;
  bool measuringOption = false;  // any option --compare cannot go with
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (arg == "--version") {
      std::puts("gravity-bench " GRAVITY_VERSION);
      std::exit(0);
    }
    if (arg == "--compare") {
      if (a + 2 >= argc) BadArgument(arg, "needs two result files, OLD.json NEW.json");
      o.compare = true;
      o.oldPath = argv[++a];
      o.newPath = argv[++a];
      continue;
    }
    o.measuringOption = true;
    if (arg == "--json") {
      o.json = true;
    } else if (arg == "--quick") {
      o.quick = true;
    } else if (std::string value; OptionValue(arg, "--max-time", "needs a number of seconds", argc, argv, &a, &value)) {
      char* end = nullptr;
      errno = 0;
      const double s = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(s) || !(s > 0)) {
        BadArgument(value, "--max-time needs a positive number of seconds");
      }
      o.maxTimeS = s;
    } else if (std::string name; OptionValue(arg, "--isa", "needs an instruction-set name", argc, argv, &a, &name)) {
      StepIsa isa;
      if (!ParseIsa(name, &isa)) BadArgument(name, "not one of scalar, avx2, avx512");
      if (!SetStepIsa(isa)) BadArgument(name, "not available on this processor or in this build");
    } else if (std::string value; OptionValue(arg, "--threads", "needs a number of threads", argc, argv, &a, &value)) {
      if (value.size() != 1 || !SetStepThreads(value[0] - '0')) BadArgument(value, "threads must be 1 or 2");
    } else if (arg.rfind("--", 0) == 0) {
      BadArgument(arg, "unknown option");
    } else {
      char* end = nullptr;
      errno = 0;
      const long n = std::strtol(arg.c_str(), &end, 10);
      if (arg.empty() || *end != '\0' || errno != 0 || n < 2 || n > maxParticles) {
        BadArgument(arg, "N must be an integer from 2 to 7500");
      }
      o.counts.push_back(static_cast<std::int32_t>(n));
    }
  }
  if (o.compare && o.measuringOption) BadArgument("--compare", "takes no other arguments than the two files");
  if (o.counts.empty()) o.counts = {1000, 2000, 4000, 7500};
  return o;
}

int Compare(const Options& o) {
  bench::Report oldReport, newReport;
  for (auto [path, report] : {std::pair{&o.oldPath, &oldReport}, std::pair{&o.newPath, &newReport}}) {
    try {
      *report = bench::ReadReportFile(*path);
    } catch (const bench::BadReport& e) {
      std::fprintf(stderr, "gravity-bench: %s %s\n", path->c_str(), e.what());
      return 2;
    }
  }
  const bench::Comparison c = bench::CompareReports(oldReport, newReport);
  for (const std::string& w : c.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
  std::fputs(bench::FormatComparison(oldReport, o.oldPath, newReport, o.newPath, c).c_str(), stdout);
  return 0;
}

// The frames timed for one count of particles, with the rows of force
// factors the main thread took from the helper or worked out over them.
struct Series : bench::TimedSeries {
  StepRowCounts rows;
};

// One more frame of `s`, its rows counted.
double TimeInto(const StoreSnapshot& initial, Series* s) {
  const StepRowCounts before = StepRowCountsSoFar();
  const double ms = TimeStepFrame(initial, s->n);
  const StepRowCounts after = StepRowCountsSoFar();
  s->rows.upperFromHelper += after.upperFromHelper - before.upperFromHelper;
  s->rows.upperOwn += after.upperOwn - before.upperOwn;
  s->rows.movedFromHelper += after.movedFromHelper - before.movedFromHelper;
  s->rows.movedOwn += after.movedOwn - before.movedOwn;
  return ms;
}

void TimeSeries(const StoreSnapshot& initial, const std::vector<Series*>& series, const bench::StoppingRule& rule,
                const bench::TimeWindow& window, Clock::time_point start, double maxTimeS,
                bench::ProgressLine* progress) {
  std::vector<bench::TimedSeries*> timed(series.begin(), series.end());
  bench::TimeUntilStable(
      timed, rule, window,
      [&](std::int32_t n) {
        for (Series* s : series) {
          if (s->n == n) return TimeInto(initial, s);
        }
        return 0.0;
      },
      [start] { return Seconds(Clock::now() - start); },
      [&](const bench::TimedSeries& worst, double halfWidth) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "timing N = %d: %zu frames, median known to +-%.1f %% (aim +-%.0f %%); %.0f s of %.0f s",
                      worst.n, worst.frameMs.size(), 100 * halfWidth, 100 * rule.tolerance,
                      Seconds(Clock::now() - start), maxTimeS);
        progress->Show(text);
      });
}

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", 100 * share);
  return text;
}

// Warnings for a series whose median is not known well enough.
void WarnAboutSeries(const Series& s, std::vector<std::string>* warnings) {
  const bench::SeriesSummary summary = bench::Summarise(s.frameMs);
  if (summary.relativeHalfWidth > kWideShare) {
    warnings->push_back("the frame time at N = " + std::to_string(s.n) + " varied too much: its median is known to +-" +
                        Percent(summary.relativeHalfWidth) + " only, after " + std::to_string(summary.frames) +
                        " frames");
  }
  if (std::abs(summary.drift) > kWideShare) {
    warnings->push_back("the frames at N = " + std::to_string(s.n) + " got " + Percent(std::abs(summary.drift)) +
                        (summary.drift > 0 ? " slower" : " faster") +
                        " during the run (the median of the second half against the first)");
  }
}

bench::SeriesResult ResultOf(const Series& s, double fmafNs, double referenceMs) {
  const bench::SeriesSummary summary = bench::Summarise(s.frameMs);
  const double pairs = static_cast<double>(s.n) * (s.n - 1);
  auto scaled = [](const bench::Interval& i, double f) { return bench::Interval{i.median * f, i.low * f, i.high * f}; };
  bench::SeriesResult r;
  r.n = s.n;
  r.frames = summary.frames;
  r.frameMs = summary.interval;
  r.costNs = scaled(summary.interval, 1e6 / pairs);
  r.boundMs = pairs / 2 * fmafNs * 1e-6;
  r.ratioToBound = scaled(summary.interval, 1 / r.boundMs);
  r.cv = summary.cv;
  r.drift = summary.drift;
  r.referenceMs = referenceMs;
  r.helperUpper = Share(s.rows.upperFromHelper, s.rows.upperOwn);
  r.helperMoved = Share(s.rows.movedFromHelper, s.rows.movedOwn);
  return r;
}

void PrintText(const bench::Report& r) {
  std::printf("gravity-bench %s: frames of the gravity step, initial store of a 1920 x 1080 desktop\n",
              r.version.c_str());
  std::printf("cpu       %s\n", r.cpu.c_str());
  std::printf("compiler  %s\n", r.compiler.c_str());
  std::printf("flags     %s\n", r.flags.c_str());
  std::printf("isa       %s\n", r.isa.c_str());
  std::printf("threads   %d\n", r.threads);
  std::printf("fmaf      %.4f ns per dependent fused multiply-add\n", r.fmafLatencyNs);
  std::printf("run       %.1f s (at most about %g s)\n", r.runS, r.maxTimeS);
  std::printf("medians  with %s; ref ms: %d frame%s of the StepParticle loop\n\n",
              r.intervalMethod.c_str(), r.referenceFrames, r.referenceFrames == 1 ? "" : "s");
  std::printf("%6s %6s %-25s %-25s %-22s %6s %9s %8s %8s %9s\n", "n", "frames", "frame ms (95 %)",
              "ns per pair visit (95 %)", "ratio to bound (95 %)", "cv", "ref ms", "ref rat.", "speed-up",
              "helper");
  for (const bench::SeriesResult& s : r.results) {
    char frame[64], cost[64], ratio[64];
    std::snprintf(frame, sizeof frame, "%.3f (%.3f-%.3f)", s.frameMs.median, s.frameMs.low, s.frameMs.high);
    std::snprintf(cost, sizeof cost, "%.4f (%.4f-%.4f)", s.costNs.median, s.costNs.low, s.costNs.high);
    std::snprintf(ratio, sizeof ratio, "%.3f (%.3f-%.3f)", s.ratioToBound.median, s.ratioToBound.low,
                  s.ratioToBound.high);
    std::printf("%6d %6d %-25s %-25s %-22s %5.1f%% %9.3f %8.3f %7.2fx %3.0f%%/%3.0f%%\n", s.n, s.frames, frame, cost,
                ratio, 100 * s.cv, s.referenceMs, s.referenceMs / s.boundMs, s.referenceMs / s.frameMs.median,
                100 * s.helperUpper, 100 * s.helperMoved);
  }
  std::printf("\nhelper: the shares of upper/moved rows of force factors the main thread took from the helper\n\n");
  const bench::CountResult& c = r.count;
  std::printf("count at 40 ms per frame: %d%s; without the cap: %lld\n", c.capped,
              c.capped == maxParticles ? " (the 7500 cap)" : "", static_cast<long long>(c.uncapped));
  std::printf("  from %.4f ns per pair visit (%.4f-%.4f) at N = %d on %d thread%s\n", c.costNs.median, c.costNs.low,
              c.costNs.high, c.costN, c.costThreads, c.costThreads == 1 ? "" : "s");
  if (c.confirmFrames > 0) {
    std::printf("  frames of %d particles: predicted %.2f ms, measured %.2f ms (%.2f-%.2f, %d frames)\n", c.capped,
                c.predictedMs, c.measuredMs.median, c.measuredMs.low, c.measuredMs.high, c.confirmFrames);
  }
  if (r.load.measured) {
    std::printf("\nothers    other programs %.0f %% of a core, steal %.0f %% of a core: %.1f %% of the processor time\n"
                "          the run could use (%d processor%s); above %.0f %% the run counts as noisy\n",
                100 * r.load.otherCores, 100 * r.load.stealCores, 100 * r.load.share, r.load.cpus,
                r.load.cpus == 1 ? "" : "s", 100 * bench::kBusyShare);
  }
  if (r.noisy) std::printf("noisy     yes: see the warnings above\n");
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (options.compare) return Compare(options);

  const Effort effort = options.quick ? kQuickEffort : kFullEffort;
  const double maxTimeS = options.maxTimeS.value_or(options.quick ? kQuickMaxTimeS : kDefaultMaxTimeS);
  bench::ProgressLine progress(!options.json);
  const auto start = Clock::now();

  SetScreenSize(1920, 1080);
  BuildParticleStore();
  const StoreSnapshot initial = StoreSnapshot::Take();

  const std::optional<bench::CpuSample> cpuBefore = bench::ReadCpuSample();
  // Measured before and after the frames, so that a change of clock speed
  // during the run cannot make the bound look longer than it is.
  double fmafNs = FmafLatencyNs();

  // The series: every N asked for, and the count's own.
  std::vector<Series> series;
  for (std::int32_t n : options.counts) {
    if (std::none_of(series.begin(), series.end(), [n](const Series& s) { return s.n == n; })) {
      series.emplace_back().n = n;
    }
  }
  if (std::none_of(series.begin(), series.end(), [](const Series& s) { return s.n == kCountSeriesN; })) {
    series.emplace_back().n = kCountSeriesN;
  }
  auto seriesOf = [&series](std::int32_t n) -> Series& {
    return *std::find_if(series.begin(), series.end(), [n](const Series& s) { return s.n == n; });
  };

  std::vector<double> referenceMs;
  for (std::size_t k = 0; k < options.counts.size(); ++k) {
    progress.Show("timing the StepParticle loop at N = " + std::to_string(options.counts[k]));
    referenceMs.push_back(ReferenceMs(initial, options.counts[k], effort.referenceFrames));
  }
  for (Series& s : series) {
    for (std::int32_t f = 0; f < effort.warmupFrames; ++f) TimeStepFrame(initial, s.n);
  }

  // The frames are timed for at least half the run's time and stop at the
  // latest when what is left is needed for the confirming frames (at most
  // 40 ms each, and a warm-up) and the second latency measurement.
  const double reserveS = (effort.confirmFrames + 1) * kFrameBudgetMs * 1e-3 + 0.2;
  const bench::TimeWindow window{maxTimeS / 2, std::max(0.0, maxTimeS - reserveS)};
  std::vector<Series*> timed;
  for (Series& s : series) timed.push_back(&s);
  TimeSeries(initial, timed, effort.rule, window, start, maxTimeS, &progress);

  // The count, from the cost at 7500 on the path frames of 2500 and more
  // take; only when no count fits there, from the one-thread path below it.
  const bool helperPath = StepThreads() == 2 && ActiveStepIsa() != StepIsa::kScalar;
  const std::int32_t threads = helperPath ? 2 : 1;
  Series* costSeries = &seriesOf(kCountSeriesN);
  std::int32_t costThreads = threads;
  std::vector<bench::CountPath> paths;
  auto costMsOf = [](const Series& s) {
    return bench::Median(s.frameMs) / (static_cast<double>(s.n) * (s.n - 1));
  };
  paths.push_back({helperPath ? kDefaultStepHelperMinCount : 2, 0, costMsOf(*costSeries)});
  bench::Counts counts = bench::CountsAtBudget(paths, kFrameBudgetMs, maxParticles);
  if (counts.uncapped == 0 && helperPath && kDefaultStepHelperMinCount > 2) {
    series.emplace_back().n = kDefaultStepHelperMinCount - 1;
    costSeries = &series.back();
    costThreads = 1;
    for (std::int32_t f = 0; f < effort.warmupFrames; ++f) TimeStepFrame(initial, costSeries->n);
    TimeSeries(initial, {costSeries}, effort.rule, {0, window.maxS}, start, maxTimeS, &progress);
    paths.push_back({2, costSeries->n, costMsOf(*costSeries)});
    counts = bench::CountsAtBudget(paths, kFrameBudgetMs, maxParticles);
  }

  bench::Report report;
  report.version = GRAVITY_VERSION;
  report.cpu = CpuName();
  report.compiler = CompilerName();
  report.flags = GRAVITY_BENCH_FLAGS;
  report.isa = StepIsaName(ActiveStepIsa());
  report.threads = StepThreads();
  report.referenceFrames = effort.referenceFrames;
  report.maxTimeS = maxTimeS;
  report.intervalMethod = "95 % intervals from order statistics (binomial ranks)";

  bench::CountResult& count = report.count;
  count.capped = static_cast<std::int32_t>(counts.capped);
  count.uncapped = counts.uncapped;
  count.costN = costSeries->n;
  count.costThreads = costThreads;
  {
    const bench::Interval ms = bench::MedianInterval(costSeries->frameMs);
    const double perPair = 1e6 / (static_cast<double>(costSeries->n) * (costSeries->n - 1));
    count.costNs = {ms.median * perPair, ms.low * perPair, ms.high * perPair};
  }
  count.predictedMs = bench::PredictedFrameMs(count.costNs.median * 1e-6, count.capped);
  if (count.capped >= 2) {
    progress.Show("timing frames at the count, N = " + std::to_string(count.capped));
    TimeStepFrame(initial, count.capped);
    std::vector<double> ms;
    for (std::int32_t f = 0; f < effort.confirmFrames; ++f) ms.push_back(TimeStepFrame(initial, count.capped));
    count.confirmFrames = effort.confirmFrames;
    count.measuredMs = bench::MedianInterval(ms);
  }
  initial.Restore();

  fmafNs = std::min(fmafNs, FmafLatencyNs());
  const std::optional<bench::CpuSample> cpuAfter = bench::ReadCpuSample();
  progress.Clear();

  report.fmafLatencyNs = fmafNs;
  report.runS = Seconds(Clock::now() - start);
  if (cpuBefore && cpuAfter) {
    const bench::LoadJudgement load = bench::JudgeLoad(*cpuBefore, *cpuAfter, platform::AvailableCpuCount());
    report.load = {load.cpus, load.otherCores, load.stealCores, load.share, true};
    if (load.busy) report.warnings.push_back(bench::LoadWarning(load));
  }
  report.minFrames = std::numeric_limits<std::int32_t>::max();
  for (std::size_t k = 0; k < options.counts.size(); ++k) {
    const Series& s = seriesOf(options.counts[k]);
    report.results.push_back(ResultOf(s, fmafNs, referenceMs[k]));
    report.minFrames = std::min(report.minFrames, static_cast<std::int32_t>(s.frameMs.size()));
  }
  for (const Series& s : series) WarnAboutSeries(s, &report.warnings);
  report.noisy = !report.warnings.empty();

  for (const std::string& w : report.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
  if (options.json) {
    std::printf("%s\n", bench::ToJson(report).dump().c_str());
  } else {
    PrintText(report);
  }
  return 0;
}
