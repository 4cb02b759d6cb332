/*
 * Times the particle step for the benchmark and turns the times into report figures. Every timed
 * frame restores the same initial snapshot before its clock starts, so frames are comparable.
 * TimeSeriesRounds hands TimeRounds a callback that finds the Series for a count and times one
 * frame through TimeInto. TimeInto also adds the rows the step's counters grew by in that frame.
 * ResultOf then reduces a series' rounds to medians, intervals, a cost per pair and a ratio to a
 * bound built from the fmaf latency.
 */
#include "bench/step_frames.h"

#include <algorithm>
#include <chrono>

#include "bench/count_from_cost.h"
#include "bench/fmaf_chains.h"
#include "simulation/particles.h"
#include "simulation/step_isa.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Share(std::int64_t fromHelper, std::int64_t own) {
  // The helper's fraction of all rows, 0 when none were counted: 30 from the helper and 70 own
  // give 0.3.
  return fromHelper + own > 0 ? static_cast<double>(fromHelper) / static_cast<double>(fromHelper + own) : 0.0;
}

// One more frame of `s`, its rows counted.
double TimeInto(const simulation::StoreSnapshot& initial, Series* s) {
  // The counters are cumulative, so only the difference across this frame is attributed to the
  // series.
  const simulation::StepRowCounts before = simulation::StepRowCountsSoFar();
  const double ms = TimeStepFrame(initial, s->n);
  const simulation::StepRowCounts after = simulation::StepRowCountsSoFar();
  s->rows.upperFromHelper += after.upperFromHelper - before.upperFromHelper;
  s->rows.upperOwn += after.upperOwn - before.upperOwn;
  s->rows.movedFromHelper += after.movedFromHelper - before.movedFromHelper;
  s->rows.movedOwn += after.movedOwn - before.movedOwn;
  return ms;
}

}  // namespace

double TimeStepFrame(const simulation::StoreSnapshot& initial, std::int32_t n) {
  // Restored before the clock starts, so the copy is not timed.
  initial.Restore();
  const auto t0 = Clock::now();
  simulation::StepParticles(n);
  const auto t1 = Clock::now();
  return Ms(t1 - t0);
}

double ReferenceMs(const simulation::StoreSnapshot& initial, std::int32_t n, std::int32_t frames) {
  std::vector<double> ms;
  // frames + 1 passes; the first (f == 0) is a warm-up whose time is dropped.
  for (std::int32_t f = 0; f <= frames; ++f) {
    initial.Restore();
    const auto t0 = Clock::now();
    for (std::int32_t i = 0; i < n; ++i) simulation::StepParticle(i, n);
    const auto t1 = Clock::now();
    if (f > 0) ms.push_back(Ms(t1 - t0));
  }
  // Leaves the store at its initial state for whatever runs next.
  initial.Restore();
  return Median(ms);
}

// Two side-by-side chains, as in the step itself. Interruptions and slower
// clocks only ever add time, so the best run is the hardware's figure.
double FmafLatencyNs() {
  // volatile operands keep the compiler from folding the chains into constants.
  volatile float a = 1e-3f;
  volatile float b = 1e-3f;
  constexpr std::int64_t kSteps = std::int64_t{1} << 24;
  double best = 1e300;
  for (int r = 0; r < 5; ++r) {
    float x = 1;
    float y = 2;
    const auto t0 = Clock::now();
    RunFmafChains(simulation::ActiveStepIsa(), kSteps, a, b, &x, &y);
    const auto t1 = Clock::now();
    volatile float sink = x + y;
    (void)sink;
    // ms times 1e6 gives ns per step: 67.108864 ms over 2^24 steps is 4 ns.
    best = std::min(best, Ms(t1 - t0) * 1e6 / static_cast<double>(kSteps));
  }
  return best;
}

void TimeSeriesRounds(const simulation::StoreSnapshot& initial, const std::vector<Series*>& series,
                      const RoundPlan& plan, const std::function<double()>& elapsedS,
                      const std::function<void(std::int32_t roundsDone)>& onRound) {
  std::vector<TimedSeries*> timed(series.begin(), series.end());
  TimeRounds(
      timed, plan,
      [&](std::int32_t n) {
        for (Series* s : series) {
          // The first series with a matching count takes the frame; a count no series has gives 0
          // ms.
          if (s->n == n) return TimeInto(initial, s);
        }
        return 0.0;
      },
      elapsedS, onRound);
  initial.Restore();
}

std::vector<double> RoundMedians(const TimedSeries& s) {
  std::vector<double> medians;
  for (const std::vector<double>& round : s.rounds) medians.push_back(Median(round));
  return medians;
}

SeriesResult ResultOf(const Series& s, double fmafNs, double referenceMs) {
  std::vector<double> all;
  for (const std::vector<double>& round : s.rounds) all.insert(all.end(), round.begin(), round.end());
  SeriesResult r;
  r.n = s.n;
  r.rounds = static_cast<std::int32_t>(s.rounds.size());
  r.frames = static_cast<std::int32_t>(all.size());
  r.roundMs = RoundMedians(s);
  r.frameTimesMs = s.rounds;
  // frameMs is an interval over the round medians; perFrameMs below pools every frame of every
  // round.
  r.frameMs = MedianInterval(r.roundMs);
  auto scaled = [](const Interval& i, double f) { return Interval{i.median * f, i.low * f, i.high * f}; };
  r.costNs = scaled(r.frameMs, CostPerPairVisit(1e6, s.n));
  // n(n - 1) / 2 pairs at one fmaf latency each: n = 7500 and 4 ns give 28121250 pairs, 112.485
  // ms.
  r.boundMs = static_cast<double>(s.n) * (s.n - 1) / 2 * fmafNs * 1e-6;
  r.ratioToBound = scaled(r.frameMs, 1 / r.boundMs);
  r.perFrameMs = MedianInterval(all);
  r.cv = CoefficientOfVariation(all);
  r.drift = Drift(r.roundMs);
  r.referenceMs = referenceMs;
  r.helperUpper = Share(s.rows.upperFromHelper, s.rows.upperOwn);
  r.helperMoved = Share(s.rows.movedFromHelper, s.rows.movedOwn);
  return r;
}

}  // namespace bench
