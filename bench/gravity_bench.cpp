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
// its N (N - 1) visits. Frames of every count are timed in rounds spread over
// the run (timed_series.h), and each count's figure is the median of its
// rounds with an interval across them; the count at 40 ms a frame is worked
// out from the cost and confirmed (count_measurement.h). Around all of it,
// the processor time that other programs took is measured (cpu_load.h), and a
// run that was disturbed says so.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bench/bench_compare.h"
#include "bench/bench_json.h"
#include "bench/bench_options.h"
#include "bench/bench_report.h"
#include "bench/bench_text.h"
#include "bench/count_measurement.h"
#include "bench/cpu_load.h"
#include "bench/machine_context.h"
#include "bench/progress_line.h"
#include "bench/step_frames.h"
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

using namespace bench;
using Clock = std::chrono::steady_clock;

constexpr double kWideShare = 0.02;  // an interval or drift beyond +-2 % makes a run noisy

// How much of each kind of frame a run times.
struct Effort {
  std::int32_t minFramesPerRound;
  std::int32_t referenceFrames;
  CountEffort count;
};
constexpr Effort kFullEffort{3, 3, {3, 15}};
constexpr Effort kQuickEffort{1, 1, {1, 5}};

// Writes `text` to standard output whole; false when it could not.
bool WriteOut(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written && !std::ferror(stdout);
}

int Finish(const std::string& text, int status) {
  if (WriteOut(text)) return status;
  std::fprintf(stderr, "gravity-bench: cannot write the results to standard output: %s\n", std::strerror(errno));
  return kExitWriteFailed;
}

void ApplyStepOptions(const Options& o) {
  if (o.isa && !simulation::SetStepIsa(*o.isa)) {
    throw BadArgument(simulation::StepIsaName(*o.isa), "not available on this processor or in this build");
  }
  if (o.threads) simulation::SetStepThreads(*o.threads);
}

int Compare(const Options& o) {
  Report oldReport, newReport;
  for (auto [path, report] : {std::pair{&o.oldPath, &oldReport}, std::pair{&o.newPath, &newReport}}) {
    try {
      *report = ReadReportFile(*path);
    } catch (const BadReport& e) {
      std::fprintf(stderr, "gravity-bench: %s %s\n", path->c_str(), e.what());
      return kExitBadInput;
    }
  }
  const Comparison c = CompareReports(oldReport, newReport);
  for (const std::string& w : c.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
  return Finish(FormatComparison(oldReport, o.oldPath, newReport, o.newPath, c, o.thresholdPercent, o.markdown),
                ComparisonStatus(c, o.thresholdPercent));
}

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", 100 * share);
  return text;
}

// Warnings for a series whose median is not known well enough.
void WarnAboutSeries(const SeriesResult& s, std::vector<std::string>* warnings) {
  const double halfWidth = RelativeHalfWidth(s.frameMs);
  if (halfWidth > kWideShare) {
    warnings->push_back("the frame time at N = " + std::to_string(s.n) + " varied too much: its median is known to +-" +
                        Percent(halfWidth) + " only, over " + std::to_string(s.rounds) + " rounds");
  }
  if (std::abs(s.drift) > kWideShare) {
    warnings->push_back("the frames at N = " + std::to_string(s.n) + " got " + Percent(std::abs(s.drift)) +
                        (s.drift > 0 ? " slower" : " faster") +
                        " during the run (the median of the second half of the rounds against the first)");
  }
}

int Measure(const Options& o) {
  const Effort effort = o.quick ? kQuickEffort : kFullEffort;
  ProgressLine progress(!o.json);
  const auto start = Clock::now();
  const auto elapsedS = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };

  simulation::SetScreenSize(1920, 1080);
  simulation::BuildParticleStore();
  const simulation::StoreSnapshot initial = simulation::StoreSnapshot::Take();
  const std::vector<std::int32_t> usable = UsableProcessors();
  Report report;
  report.machine = ReadMachineContext(usable);
  const auto cpuBefore = ReadCpuSample(usable);
  // Measured before and after the frames, so that a change of clock speed
  // during the run cannot make the bound look longer than it is.
  double fmafNs = FmafLatencyNs();

  std::vector<double> referenceMs;
  for (std::int32_t n : o.counts) {
    progress.Show("timing the StepParticle loop at N = " + std::to_string(n));
    referenceMs.push_back(ReferenceMs(initial, n, effort.referenceFrames));
  }

  // Every N asked for, and 7500 for the count.
  std::vector<Series> series(o.counts.size());
  for (std::size_t k = 0; k < o.counts.size(); ++k) series[k].n = o.counts[k];
  if (std::find(o.counts.begin(), o.counts.end(), simulation::maxParticles) == o.counts.end()) {
    series.emplace_back().n = simulation::maxParticles;
  }
  std::vector<Series*> timed;
  for (Series& s : series) timed.push_back(&s);
  const Series& atCap = *std::find_if(series.begin(), series.end(),
                                      [](const Series& s) { return s.n == simulation::maxParticles; });

  // The rounds end when what is left is needed for the confirming frames
  // (at most 40 ms each, and a warm-up) and the second latency measurement.
  const double reserveS = (effort.count.confirmFrames + 1) * kFrameBudgetMs * 1e-3 + 0.2;
  const RoundPlan plan = PlanRounds(elapsedS(), o.maxTimeS - reserveS, effort.minFramesPerRound);
  TimeSeriesRounds(initial, timed, plan, elapsedS, [&](std::int32_t done) {
    char text[96];
    std::snprintf(text, sizeof text, "round %d of %d; %.0f s of %.0f s", done + 1, plan.rounds, elapsedS(),
                  o.maxTimeS);
    progress.Show(text);
  });
  progress.Show("timing frames at the count");
  report.count = MeasureCount(initial, atCap, effort.count, elapsedS, o.maxTimeS - reserveS);

  fmafNs = std::min(fmafNs, FmafLatencyNs());
  const auto cpuAfter = ReadCpuSample(usable);
  progress.Clear();

  report.version = GRAVITY_VERSION;
  report.cpu = CpuName();
  report.compiler = CompilerName();
  report.flags = GRAVITY_BENCH_FLAGS;
  report.isa = simulation::StepIsaName(simulation::ActiveStepIsa());
  report.threads = simulation::StepThreads();
  report.referenceFrames = effort.referenceFrames;
  report.rounds = plan.rounds;
  report.maxTimeS = o.maxTimeS;
  report.intervalMethod = "95 % intervals across rounds from order statistics (binomial ranks)";
  report.fmafLatencyNs = fmafNs;
  report.runS = elapsedS();
  report.load.quotaCores = ReadCpuQuota();
  if (cpuBefore && cpuAfter) {
    const LoadJudgement load = JudgeLoad(*cpuBefore, *cpuAfter, cpuAfter->cpus);
    report.load = {load.cpus, load.otherCores, load.stealCores, load.share, true, cpuAfter->perProcessor,
                   report.load.quotaCores};
    if (load.busy) report.warnings.push_back(LoadWarning(load));
  }
  // The counts asked for come first in `series`, each with its reference;
  // 7500, when only the count needed it, follows and is judged but not listed.
  report.minFrames = std::numeric_limits<std::int32_t>::max();
  for (std::size_t k = 0; k < series.size(); ++k) {
    const bool asked = k < o.counts.size();
    const SeriesResult result = ResultOf(series[k], fmafNs, asked ? referenceMs[k] : 0);
    WarnAboutSeries(result, &report.warnings);
    if (!asked) continue;
    report.minFrames = std::min(report.minFrames, result.frames);
    report.results.push_back(result);
  }
  report.noisy = !report.warnings.empty();

  for (const std::string& w : report.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
  return Finish(o.json ? JsonText(report) + "\n" : FormatReport(report, o.markdown), 0);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(SIGPIPE)
  // A closed pipe on standard output is a write error like any other (status
  // 3, one line), not a signal that ends the run without a word.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  try {
    const Options options = ParseOptions(argc, argv);
    switch (options.action) {
      case Options::Action::kHelp:
        return Finish(kUsage, 0);
      case Options::Action::kVersion:
        return Finish("gravity-bench " GRAVITY_VERSION "\n", 0);
      case Options::Action::kCompare:
        return Compare(options);
      case Options::Action::kMeasure:
        ApplyStepOptions(options);
        return Measure(options);
    }
  } catch (const BadArgument& e) {
    std::fprintf(stderr, "gravity-bench: bad argument '%s': %s (try --help)\n", e.argument.c_str(), e.what());
    return kExitBadInput;
  }
  return 0;
}
