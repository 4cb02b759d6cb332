// The frames gravity-bench times, on the step itself: a frame of
// StepParticles from the initial store, a frame of the plain StepParticle
// loop, the latency of one fused multiply-add, and the rounds of several
// counts of particles with the rows the helper thread took.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "bench/bench_report.h"
#include "bench/timed_series.h"
#include "simulation/step_threads.h"
#include "simulation/store_snapshot.h"

namespace bench {

// One frame of StepParticles from the initial store, in ms. Nothing waits
// for the helper between frames, as nothing does in gravity.
double TimeStepFrame(const simulation::StoreSnapshot& initial, std::int32_t n);

// Median ms of `frames` frames of the StepParticle loop after one warm-up.
double ReferenceMs(const simulation::StoreSnapshot& initial, std::int32_t n, std::int32_t frames);

// Latency of one dependent fmaf in ns: the best of a few runs.
double FmafLatencyNs();

// The rounds of one count of particles, with the rows of force factors the
// main thread took from the helper or worked out over them.
struct Series : TimedSeries {
  simulation::StepRowCounts rows;
};

// Times `plan`'s rounds of every series on the step, from `startS` of the
// run's clock `elapsedS`; `onRound` as in TimeRounds.
void TimeSeriesRounds(const simulation::StoreSnapshot& initial, const std::vector<Series*>& series,
                      const RoundPlan& plan, const std::function<double()>& elapsedS,
                      const std::function<void(std::int32_t roundsDone)>& onRound);

// Every round's median frame, in ms.
std::vector<double> RoundMedians(const TimedSeries& s);

// What the report says of a series: its figures across rounds, the
// per-frame detail, and the raw times.
SeriesResult ResultOf(const Series& s, double fmafNs, double referenceMs);

}  // namespace bench
