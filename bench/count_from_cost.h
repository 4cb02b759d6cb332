// The particle count a machine keeps up at 40 ms a frame, worked out from
// the measured cost of one pair visit rather than searched for by timing
// frames: a frame of N particles makes N (N - 1) pair visits, so its
// predicted time is the cost per visit times N (N - 1).
//
// The cost depends on how the step runs, and that depends on N: frames of
// fewer than kDefaultStepHelperMinCount particles run on one thread even
// where the step has its helper. Each way of running is a `CountPath` over the counts
// it serves, with the cost measured on it; a count that falls in a path's
// range comes from that path's cost only.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct CountPath {
  std::int64_t fromN = 2;         // the smallest count that runs this way
  std::int64_t toN = 0;           // the largest, or 0 for no end
  double costMsPerPairVisit = 0;  // the measured cost, > 0
};

// The largest N in [fromN, toN] whose predicted frame takes at most
// `budgetMs`, or 0 when not even fromN fits.
std::int64_t LargestFittingCount(const CountPath& path, double budgetMs);

struct Counts {
  std::int64_t capped = 0;    // at most `cap`: what the load control can reach
  std::int64_t uncapped = 0;  // what it would reach with a larger store
};

// The largest count that fits the budget on any of `paths` (0 when none
// does), and the same capped at `cap`.
Counts CountsAtBudget(const std::vector<CountPath>& paths, double budgetMs, std::int64_t cap);

// The cost of one pair visit, in the unit of `frameTime` per visit: a frame
// of `n` particles makes n (n - 1) of them.
double CostPerPairVisit(double frameTime, std::int64_t n);

// The predicted frame time of `n` particles at a given cost.
double PredictedFrameMs(double costMsPerPairVisit, std::int64_t n);

}  // namespace bench
