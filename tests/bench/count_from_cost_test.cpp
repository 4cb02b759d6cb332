// The count at 40 ms from a cost per pair visit, against hand-worked cases:
// N (N - 1) x cost <= 40 ms solved with whole numbers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/count_from_cost.h"

namespace {

using namespace bench;

constexpr std::int64_t kCap = 7500;

TEST(CountsAtBudget, HandWorkedCases) {
  // Costs in ms per pair visit; 1e-6 ms is 1 ns.
  const struct {
    std::string name;
    std::vector<CountPath> paths;
    std::int64_t capped, uncapped;
  } cases[] = {
      // 6325 x 6324 = 39 999 300 visits fit in 40 ms at 1 ns, 6326 x 6325 do not.
      {"under the cap", {{2, 0, 1e-6}}, 6325, 6325},
      // 8944 x 8943 = 79 986 192 fit at 0.5 ns: the cap holds the count.
      {"over the cap", {{2, 0, 0.5e-6}}, 7500, 8944},
      // 2 ms a visit: 5 x 4 visits take exactly 40 ms, which still fits.
      {"exactly on the budget", {{2, 0, 2}}, 5, 5},
      {"not even two particles", {{2, 0, 30}}, 0, 0},
      {"far past the cap", {{2, 0, 1e-12}}, 7500, 6324555},
      // With the helper, frames of 2500 at 8 ns take 49.98 ms: no count
      // fits there, and the count comes from the one-thread cost, 7 ns:
      // 2390 x 2389 = 5 709 710 visits fit, 2391 x 2390 do not.
      {"on the one-thread path", {{2500, 0, 8e-6}, {2, 2499, 7e-6}}, 2390, 2390},
      // The one-thread path would fit more than its range holds; the helper
      // path beyond it decides.
      {"one-thread path full", {{2500, 0, 1e-6}, {2, 2499, 1e-6}}, 6325, 6325},
      // 2582 x 2581 fit at 6 ns on the helper path, just past where it starts.
      {"just past the one-thread path", {{2500, 0, 6e-6}, {2, 2499, 9e-6}}, 2582, 2582},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Counts counts = CountsAtBudget(c.paths, 40, kCap);
    EXPECT_EQ(counts.capped, c.capped);
    EXPECT_EQ(counts.uncapped, c.uncapped);
  }
}

TEST(CountsAtBudget, OnePathRangeAlone) {
  EXPECT_EQ(LargestFittingCount({2, 2499, 1e-6}, 40), 2499);
  EXPECT_EQ(LargestFittingCount({2500, 0, 8e-6}, 40), 0);
  EXPECT_EQ(LargestFittingCount({2, 0, 0}, 40), 0);  // no cost measured
}

TEST(PredictedFrameMs, IsCostTimesPairVisits) {
  EXPECT_DOUBLE_EQ(PredictedFrameMs(1e-6, 7500), 7500.0 * 7499 * 1e-6);
  EXPECT_EQ(PredictedFrameMs(2, 5), 40);
}

}  // namespace
