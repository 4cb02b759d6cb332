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

// Rounds of one frame of every series that is not yet stable, in the order
// given, until all are stable or, once every series has the rule's minimum
// of frames, `timeIsUp` says so. Interleaving the series spreads a burst of
// other work over all of them instead of spoiling one. After every round,
// `onRound` gets the unstable series furthest from its goal and the
// relative half-width of its interval.
void TimeUntilStable(const std::vector<TimedSeries*>& series, const StoppingRule& rule,
                     const std::function<double(std::int32_t n)>& timeFrame, const std::function<bool()>& timeIsUp,
                     const std::function<void(const TimedSeries& worst, double halfWidth)>& onRound = {});

}  // namespace bench
