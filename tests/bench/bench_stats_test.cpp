// The median, its order-statistic interval, spread and drift, on times made
// up to look like a quiet machine and like the ways a shared one disturbs it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "frame_times.h"

namespace {

using namespace bench;
using bench_test::SteadyFrames;

TEST(MedianInterval, RanksAreTheBinomialOnesFor95Percent) {
  // Ranks of the lower bound from the binomial distribution with p = 1/2
  // (worked out with exact integer sums): no interval reaches 95 % below 6
  // samples, so those fall back to the whole range.
  const struct {
    std::int64_t n, rank;
  } cases[] = {{1, 1}, {2, 1}, {5, 1}, {6, 1}, {7, 1}, {10, 2}, {20, 6}, {30, 10}, {100, 40}, {1000, 469}, {10000, 4902}};
  for (const auto& c : cases) EXPECT_EQ(MedianIntervalRank(c.n), c.rank) << "n = " << c.n;
}

TEST(MedianInterval, TakesTheOrderStatisticsOfTheSortedSamples) {
  // 1..10 out of order: median 5.5, ranks 2 and 9.
  const Interval i = MedianInterval({7, 3, 10, 1, 5, 9, 2, 8, 4, 6});
  EXPECT_EQ(i.median, 5.5);
  EXPECT_EQ(i.low, 2);
  EXPECT_EQ(i.high, 9);
  EXPECT_DOUBLE_EQ(RelativeHalfWidth(i), 3.5 / 5.5);  // the wider side

  const Interval one = MedianInterval({4});
  EXPECT_EQ(one.median, 4);
  EXPECT_EQ(one.low, 4);
  EXPECT_EQ(one.high, 4);
  const Interval none = MedianInterval({});
  EXPECT_EQ(none.median, 0);
  EXPECT_EQ(RelativeHalfWidth(none), 0);
}

TEST(SeriesStatistics, SpreadAndDriftOfKnownSeries) {
  EXPECT_EQ(CoefficientOfVariation({5, 5, 5, 5}), 0);
  // Mean 2, sample standard deviation 1.
  EXPECT_DOUBLE_EQ(CoefficientOfVariation({1, 2, 3}), 0.5);
  // First half's median 10, second half's 11, whole median 10.5.
  EXPECT_DOUBLE_EQ(Drift({10, 10, 10, 11, 11, 11}), 1.0 / 10.5);
  EXPECT_DOUBLE_EQ(Drift({11, 11, 10, 10}), -1.0 / 10.5);
  EXPECT_EQ(Drift({3}), 0);
}

std::vector<double> WithOutliers() {
  std::vector<double> ms = SteadyFrames(200, 30, 0.01);
  for (std::size_t k = 0; k < ms.size(); k += 7) ms[k] *= 3;  // one frame in seven
  return ms;
}

TEST(SeriesStatistics, OutliersWidenTheSpreadButNotTheMedian) {
  const SeriesSummary clean = Summarise(SteadyFrames(200, 30, 0.01));
  const SeriesSummary noisy = Summarise(WithOutliers());
  EXPECT_GT(noisy.cv, 10 * clean.cv);
  EXPECT_NEAR(noisy.interval.median, clean.interval.median, 0.003 * clean.interval.median);
}

}  // namespace
