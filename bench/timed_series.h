// Timing several counts of particles in turn until each is known well
// enough: the loop of gravity-bench, apart from the clock and the frames
// themselves, which the caller passes in (tests pass made-up ones).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "bench/bench_stats.h"

namespace bench {

struct TimedSeries {
  std::int32_t n = 0;
  std::vector<double> frameMs;  // in the order they were timed
  bool stable = false;
};

// When the loop stops, in seconds of `elapsedS`.
struct TimeWindow {
  // Every series is timed until then, stable or not. A shared machine's
  // speed wanders over seconds; a window of several seconds, with the series
  // interleaved, averages over that where a run that stopped at the first
  // stable moment would catch one state of it.
  double minS = 0;
  // No round starts after this once every series has the rule's minimum
  // of frames, stable or not.
  double maxS = 0;
};

// Rounds of one frame of every series that is not yet stable (of every
// series before `window.minS`), in the order given, until all are stable or
// the time is up. Interleaving the series spreads a burst of other work over
// all of them instead of spoiling one. After every round, `onRound` gets the
// unstable series furthest from its goal and the relative half-width of its
// interval.
void TimeUntilStable(const std::vector<TimedSeries*>& series, const StoppingRule& rule, const TimeWindow& window,
                     const std::function<double(std::int32_t n)>& timeFrame, const std::function<double()>& elapsedS,
                     const std::function<void(const TimedSeries& worst, double halfWidth)>& onRound = {});

}  // namespace bench
