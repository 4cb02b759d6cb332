// The median, its order-statistic interval and the stopping rule, on frame
// times made up to look like a quiet machine and like the ways a shared one
// disturbs it.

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

// A series of 30 ms frames with 1 % jitter, changed as a shared machine
// changes it.
struct Scenario {
  std::string name;
  std::vector<double> frames;
  bool stable;            // by the default rule
  double medianNear;      // the median is within `near` (a share) of this
  double near;
  double driftLow, driftHigh;
};

std::vector<double> WithOutliers() {
  std::vector<double> ms = SteadyFrames(200, 30, 0.01);
  for (std::size_t k = 0; k < ms.size(); k += 7) ms[k] *= 3;  // one frame in seven
  return ms;
}

std::vector<double> Drifting() {
  std::vector<double> ms = SteadyFrames(200, 30, 0.01);
  for (std::size_t k = 0; k < ms.size(); ++k) ms[k] *= 1 + 0.10 * static_cast<double>(k) / 199;
  return ms;
}

std::vector<double> BurstInTheMiddle() {
  std::vector<double> ms = SteadyFrames(200, 30, 0.01);
  for (std::size_t k = 80; k < 120; ++k) ms[k] *= 2;  // a fifth of the frames, all together
  return ms;
}

TEST(StoppingRule, ScenariosOfAQuietAndASharedMachine) {
  const Scenario scenarios[] = {
      {"steady", SteadyFrames(40, 30, 0.01), true, 30.15, 0.01, -0.01, 0.01},
      {"noisy with outliers", WithOutliers(), true, 30.15, 0.01, -0.01, 0.01},
      // The median of a drifting series says only when the run stopped:
      // the rule does not take it, however many frames there are.
      {"slow drift of 10 %", Drifting(), false, 31.65, 0.01, 0.04, 0.06},
      // A burst moves the median by a fraction of the jitter, and is split
      // between the halves, so it is no drift.
      {"burst in the middle", BurstInTheMiddle(), true, 30.2, 0.01, -0.01, 0.01},
      {"too few frames", SteadyFrames(29, 30, 0.01), false, 30.15, 0.01, -0.01, 0.01},
      {"spread over a factor of two", SteadyFrames(60, 30, 1.0, 7), false, 45, 0.1, -0.3, 0.3},
  };
  const StoppingRule rule;  // 30 frames, +-1 %, drift within +-2 %
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    const SeriesSummary summary = Summarise(s.frames);
    EXPECT_EQ(IsStable(s.frames, rule), s.stable) << "half-width " << summary.relativeHalfWidth << ", drift "
                                                  << summary.drift;
    EXPECT_NEAR(summary.interval.median, s.medianNear, s.near * s.medianNear);
    EXPECT_LE(summary.interval.low, summary.interval.median);
    EXPECT_GE(summary.interval.high, summary.interval.median);
    EXPECT_GE(summary.drift, s.driftLow);
    EXPECT_LE(summary.drift, s.driftHigh);
  }
}

TEST(StoppingRule, OutliersWidenTheSpreadButNotTheMedian) {
  const SeriesSummary clean = Summarise(SteadyFrames(200, 30, 0.01));
  const SeriesSummary noisy = Summarise(WithOutliers());
  EXPECT_GT(noisy.cv, 10 * clean.cv);
  EXPECT_NEAR(noisy.interval.median, clean.interval.median, 0.003 * clean.interval.median);
}

TEST(StoppingRule, TolerancesAreTheRulesOwn) {
  const std::vector<double> ms = SteadyFrames(40, 30, 0.1);  // interval about +-1.3 %
  EXPECT_FALSE(IsStable(ms, {30, 0.01, 0.02}));
  EXPECT_TRUE(IsStable(ms, {30, 0.03, 0.05}));
  EXPECT_FALSE(IsStable(ms, {41, 0.03, 0.05}));
}

}  // namespace
