/*
 * Converts between a frame's time and the cost of one of its N (N - 1) pair visits. It also
 * inverts that model to find the largest count a path's cost keeps within a budget. CountsAtBudget
 * then takes the best of several paths and caps it.
 */
#include "bench/count_from_cost.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bench {

double CostPerPairVisit(double frameTime, std::int64_t n) {
  // For example, a 56.2425 ms frame at 7500 makes 56,242,500 visits, so each costs 1e-6 ms.
  return frameTime / (static_cast<double>(n) * static_cast<double>(n - 1));
}

double PredictedFrameMs(double costMsPerPairVisit, std::int64_t n) {
  return costMsPerPairVisit * static_cast<double>(n) * static_cast<double>(n - 1);
}

std::int64_t LargestFittingCount(const CountPath& path, double budgetMs) {
  if (!(path.costMsPerPairVisit > 0) || !(budgetMs > 0)) return 0;
  auto fits = [&](std::int64_t n) { return PredictedFrameMs(path.costMsPerPairVisit, n) <= budgetMs; };
  if (!fits(path.fromN)) return 0;
  // N (N - 1) <= budget / cost solved for N, then corrected by the exact
  // test, which the square root may miss by one either way.
  constexpr double kLargest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  // At 1e-6 ms a visit and 40 ms, the root is about 6325.06, giving 6325: 6325 x 6324 visits take
  // 39.9993 ms, while 6326 would take 40.012 ms.
  const double root = (1 + std::sqrt(1 + 4 * budgetMs / path.costMsPerPairVisit)) / 2;
  auto n = static_cast<std::int64_t>(std::min(root, kLargest));
  if (path.toN > 0) n = std::min(n, path.toN);
  n = std::max(n, path.fromN);
  while (n > path.fromN && !fits(n)) --n;
  while ((path.toN == 0 || n < path.toN) && n < static_cast<std::int64_t>(kLargest) && fits(n + 1)) ++n;
  return n;
}

Counts CountsAtBudget(const std::vector<CountPath>& paths, double budgetMs, std::int64_t cap) {
  Counts counts;
  for (const CountPath& path : paths) counts.uncapped = std::max(counts.uncapped, LargestFittingCount(path, budgetMs));
  counts.capped = std::min(counts.uncapped, cap);
  return counts;
}

}  // namespace bench
