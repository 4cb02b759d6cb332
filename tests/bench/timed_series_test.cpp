// The timing loop with made-up frames on a made-up clock, which moves on by
// each frame's time: which series get how many frames, in what order, and
// when the loop stops.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "bench/timed_series.h"
#include "frame_times.h"

namespace {

using namespace bench;

// Frames for each count from a fixed list, the clock they move, and a log
// of the order asked.
class FakeFrames {
 public:
  explicit FakeFrames(std::map<std::int32_t, std::vector<double>> frames) : frames_(std::move(frames)) {}
  double operator()(std::int32_t n) {
    order.push_back(n);
    const double ms = frames_.at(n).at(next_[n]++);
    elapsedS += ms * 1e-3;
    lastMs = ms;
    return ms;
  }
  std::vector<std::int32_t> order;
  double elapsedS = 0;
  double lastMs = 0;

 private:
  std::map<std::int32_t, std::vector<double>> frames_;
  std::map<std::int32_t, std::size_t> next_;
};

// A quiet series of 0.6 ms frames and one spread over 30 to 60 ms.
struct TwoSeries {
  TimedSeries quiet{1000, {}, false};
  TimedSeries noisy{7500, {}, false};
  FakeFrames frames{{{1000, bench_test::SteadyFrames(2000, 0.6, 0.01)},
                     {7500, bench_test::SteadyFrames(2000, 30, 1.0, 3)}}};

  void Time(const TimeWindow& window, std::vector<std::int32_t>* worst = nullptr) {
    TimeUntilStable(
        {&quiet, &noisy}, StoppingRule{}, window, [this](std::int32_t n) { return frames(n); },
        [this] { return frames.elapsedS; },
        [worst](const TimedSeries& s, double) {
          if (worst) worst->push_back(s.n);
        });
  }
};

TEST(TimeUntilStable, EachSeriesStopsWhenStableAndTheRestWhenTimeIsUp) {
  TwoSeries run;
  std::vector<std::int32_t> worst;
  run.Time({0, 3}, &worst);
  // The quiet series is stable at its minimum of 30 frames and timed no
  // more; the other goes on, one frame a round, until the clock passes 3 s.
  EXPECT_TRUE(run.quiet.stable);
  EXPECT_EQ(run.quiet.frameMs.size(), 30u);
  EXPECT_FALSE(run.noisy.stable);
  EXPECT_GE(run.frames.elapsedS, 3);
  EXPECT_LT(run.frames.elapsedS - run.frames.lastMs * 1e-3, 3);
  ASSERT_FALSE(worst.empty());
  EXPECT_EQ(worst.back(), 7500);
  // Rounds take the series in turn while both are being timed.
  ASSERT_GE(run.frames.order.size(), 4u);
  EXPECT_EQ(run.frames.order[0], 1000);
  EXPECT_EQ(run.frames.order[1], 7500);
  EXPECT_EQ(run.frames.order[2], 1000);
  EXPECT_EQ(run.frames.order[3], 7500);
}

TEST(TimeUntilStable, TheMinimumOfFramesComesEvenWhenTimeIsUpAtOnce) {
  TwoSeries run;
  run.Time({0, 0});
  EXPECT_EQ(run.quiet.frameMs.size(), 30u);
  EXPECT_EQ(run.noisy.frameMs.size(), 30u);
}

TEST(TimeUntilStable, StopsByItselfWhenEverySeriesIsStable) {
  TimedSeries a{1000, {}, false};
  TimedSeries b{2000, {}, false};
  FakeFrames frames{{{1000, bench_test::SteadyFrames(2000, 0.6, 0.01)}, {2000, bench_test::SteadyFrames(2000, 2.4, 0.01)}}};
  TimeUntilStable({&a, &b}, StoppingRule{}, {0, 1e9}, [&](std::int32_t n) { return frames(n); },
                  [&] { return frames.elapsedS; });
  EXPECT_TRUE(a.stable);
  EXPECT_TRUE(b.stable);
  EXPECT_EQ(frames.order.size(), 60u);
}

TEST(TimeUntilStable, TimesEverySeriesTogetherForTheWholeMinimumWindow) {
  TimedSeries a{1000, {}, false};
  TimedSeries b{2000, {}, false};
  FakeFrames frames{{{1000, bench_test::SteadyFrames(2000, 0.6, 0.01)}, {2000, bench_test::SteadyFrames(2000, 2.4, 0.01)}}};
  TimeUntilStable({&a, &b}, StoppingRule{}, {1, 1e9}, [&](std::int32_t n) { return frames(n); },
                  [&] { return frames.elapsedS; });
  // Both stable long before, yet timed round after round until the clock
  // passed 1 s: a round of about 3 ms, so about 333 rounds.
  EXPECT_EQ(a.frameMs.size(), b.frameMs.size());
  EXPECT_GE(frames.elapsedS, 1);
  EXPECT_GT(a.frameMs.size(), 300u);
  EXPECT_LT(a.frameMs.size(), 340u);
}

}  // namespace
