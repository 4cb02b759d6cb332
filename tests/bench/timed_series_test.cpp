// The rounds' loop and its stopping rule with made-up frames on a made-up
// clock, which moves on by each frame's time: how many rounds, which frames
// each round keeps, and when each round ends.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "bench/timed_series.h"

namespace {

using namespace bench;

// Frames of a fixed time for each count; a log of the counts asked for.
struct FakeFrames {
  std::map<std::int32_t, double> ms;
  std::vector<std::int32_t> order{};
  double elapsedS = 0;
  double operator()(std::int32_t n) {
    order.push_back(n);
    elapsedS += ms.at(n) * 1e-3;
    return ms.at(n);
  }
};

TEST(PlanRounds, OneRoundASecondWithinLimits) {
  const struct {
    double startS, endS;
    std::int32_t rounds;
  } cases[] = {{0, 18.4, 18}, {1, 3, kMinRounds}, {0, 0, kMinRounds}, {5, 1, kMinRounds}, {0, 3600, kMaxRounds}};
  for (const auto& c : cases) {
    const RoundPlan plan = PlanRounds(c.startS, c.endS, 3);
    EXPECT_EQ(plan.rounds, c.rounds) << c.startS << " to " << c.endS;
    EXPECT_GE(plan.endS, plan.startS);
  }
}

TEST(TimeRounds, EachRoundHasItsWarmUpAndEndsOnItsOwnSlice) {
  TimedSeries a{1000, {}};
  TimedSeries b{7500, {}};
  FakeFrames frames{{{1000, 1.0}, {7500, 30.0}}};
  RoundPlan plan = PlanRounds(0, 6, 3, 1);  // six rounds of 1 s
  TimeRounds({&a, &b}, plan, [&](std::int32_t n) { return frames(n); }, [&] { return frames.elapsedS; });
  ASSERT_EQ(a.rounds.size(), 6u);
  ASSERT_EQ(b.rounds.size(), 6u);
  // Rounds of 1 s with a pass of 31 ms: about 32 frames each, all of them
  // the same count for both series, since they are timed in turn.
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(a.rounds[k].size(), b.rounds[k].size());
    EXPECT_GE(b.rounds[k].size(), 30u);
    EXPECT_LE(b.rounds[k].size(), 34u);
  }
  EXPECT_GE(frames.elapsedS, 6);
  EXPECT_LT(frames.elapsedS, 6.1);
  // Each round starts with one warm-up frame of each count, not kept.
  EXPECT_EQ(frames.order[0], 1000);
  EXPECT_EQ(frames.order[1], 7500);
  std::size_t kept = 0;
  for (const auto& r : a.rounds) kept += r.size();
  for (const auto& r : b.rounds) kept += r.size();
  EXPECT_EQ(frames.order.size(), kept + 2 * 6);
}

TEST(TimeRounds, MinimumAndMaximumOfFramesPerRound) {
  const struct {
    const char* name;
    double endS;  // of the plan
    double frameMs;
    std::int32_t minFrames, maxFrames;
    std::size_t framesPerRound;
  } cases[] = {
      // No time at all: every round still gets its minimum.
      {"time up at once", 0, 30, 3, 500, 3},
      // Tiny frames: a round ends at its maximum rather than keep millions.
      {"tiny frames", 6, 0.001, 3, 50, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimedSeries s{2, {}};
    FakeFrames frames{{{2, c.frameMs}}};
    TimeRounds({&s}, PlanRounds(0, c.endS, c.minFrames, 1, c.maxFrames), [&](std::int32_t n) { return frames(n); },
               [&] { return frames.elapsedS; });
    ASSERT_EQ(s.rounds.size(), static_cast<std::size_t>(kMinRounds));
    for (const auto& r : s.rounds) EXPECT_EQ(r.size(), c.framesPerRound);
  }
}

}  // namespace
