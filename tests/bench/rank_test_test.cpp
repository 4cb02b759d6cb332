// The Mann-Whitney U test and its ratio interval on made-up rounds: equal
// runs, runs 5 % apart, overlapping runs, and too few rounds to tell.

#include <gtest/gtest.h>

#include <vector>

#include "bench/rank_test.h"
#include "frame_times.h"
#include "report_files.h"

namespace {

using namespace bench;
using bench_test::MadeUpRounds;

TEST(RankSumCdf, ExactValuesOfSmallSets) {
  // Worked out by counting the arrangements: C(m + n, m) equally likely.
  const struct {
    std::int32_t m, n;
    double u, p;
  } cases[] = {{3, 3, 0, 1.0 / 20}, {4, 4, 0, 1.0 / 70}, {4, 4, 1, 2.0 / 70}, {4, 4, 2, 4.0 / 70},
               {2, 3, 6, 1.0},      {5, 5, 12, 0.5},     {1, 1, 0, 0.5}};
  for (const auto& c : cases) {
    EXPECT_NEAR(RankSumCdf(c.m, c.n, c.u), c.p, 1e-12) << c.m << " " << c.n << " " << c.u;
  }
}

TEST(CompareSamples, VerdictsOnInjectedRounds) {
  const std::vector<double> old = MadeUpRounds(30, 0.02, 12);  // +-2 % over 12 rounds
  std::vector<double> noisy = bench_test::SteadyFrames(12, 30, 0.03, 5);
  const struct {
    const char* name;
    std::vector<double> oldRounds, newRounds;
    bool differ;
    bool slower;
    double ratio;
  } cases[] = {
      {"equal", old, MadeUpRounds(30, 0.02, 12), false, false, 1.0},
      {"5 % slower", old, MadeUpRounds(31.5, 0.02, 12), true, true, 1.05},
      {"5 % faster", old, MadeUpRounds(28.5, 0.02, 12), true, false, 0.95},
      {"overlapping, 0.5 % apart", old, MadeUpRounds(30.15, 0.02, 12), false, false, 1.005},
      {"5 % slower in a noisy run", noisy, [&] {
         std::vector<double> v;
         for (double x : bench_test::SteadyFrames(12, 30, 0.03, 9)) v.push_back(1.05 * x);
         return v;
       }(), true, true, 1.05},
      {"5 % slower, 3 rounds each", MadeUpRounds(30, 0.01, 3), MadeUpRounds(31.5, 0.01, 3), false, false, 1.05},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RankTestResult r = CompareSamples(c.oldRounds, c.newRounds);
    EXPECT_EQ(r.pValue < kRankTestLevel, c.differ) << "p = " << r.pValue;
    if (c.differ) {
      EXPECT_EQ(r.u > 0.5 * c.oldRounds.size() * c.newRounds.size(), c.slower);
    }
    EXPECT_NEAR(r.ratio.median, c.ratio, 0.01);
    EXPECT_LE(r.ratio.low, r.ratio.median);
    EXPECT_GE(r.ratio.high, r.ratio.median);
    // The interval excludes 1 exactly when the test rejects (with too few
    // rounds for 95 % it is the whole range of ratios, and may exclude 1).
    if (r.canReject) {
      EXPECT_EQ(r.ratio.low > 1 || r.ratio.high < 1, c.differ) << r.ratio.low << " " << r.ratio.high;
    }
  }
  EXPECT_FALSE(CompareSamples(MadeUpRounds(30, 0.01, 3), MadeUpRounds(40, 0.01, 3)).canReject);
  EXPECT_TRUE(CompareSamples(MadeUpRounds(30, 0.01, 4), MadeUpRounds(40, 0.01, 4)).canReject);
}

TEST(CompareSamples, LargeSetsAndTiesTakeTheNormalApproximation) {
  // 60 rounds each (3600 pairs, beyond the exact table), all equal: ties
  // everywhere, no difference; then 1 % apart with 0.5 % spread: a difference.
  const std::vector<double> flat(60, 30.0);
  EXPECT_NEAR(CompareSamples(flat, flat).pValue, 1.0, 1e-9);
  const RankTestResult r = CompareSamples(MadeUpRounds(30, 0.005, 60), MadeUpRounds(30.3, 0.005, 60));
  EXPECT_LT(r.pValue, 0.001);
  EXPECT_GT(r.ratio.low, 1.0);
}

}  // namespace
