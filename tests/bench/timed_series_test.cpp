// The timing loop with made-up frames and a made-up clock: which series get
// how many frames, in what order, and when the loop stops.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "bench/timed_series.h"
#include "frame_times.h"

namespace {

using namespace bench;

// Frames for each count from a fixed list, and a log of the order asked.
class FakeFrames {
 public:
  explicit FakeFrames(std::map<std::int32_t, std::vector<double>> frames) : frames_(std::move(frames)) {}
  double operator()(std::int32_t n) {
    order.push_back(n);
    std::vector<double>& list = frames_.at(n);
    return list.at(next_[n]++);
  }
  std::vector<std::int32_t> order;

 private:
  std::map<std::int32_t, std::vector<double>> frames_;
  std::map<std::int32_t, std::size_t> next_;
};

struct TwoSeries {
  TimedSeries quiet{1000, {}, false};
  TimedSeries noisy{7500, {}, false};
  FakeFrames frames{{{1000, bench_test::SteadyFrames(500, 0.6, 0.01)},
                     {7500, bench_test::SteadyFrames(500, 30, 1.0, 3)}}};  // spread over a factor of two
  int checks = 0;  // calls of timeIsUp
};

TEST(TimeUntilStable, EachSeriesStopsWhenStableAndTheRestWhenTimeIsUp) {
  TwoSeries run;
  std::vector<std::int32_t> worst;
  TimeUntilStable(
      {&run.quiet, &run.noisy}, StoppingRule{}, [&](std::int32_t n) { return run.frames(n); },
      [&] { return ++run.checks > 40; }, [&](const TimedSeries& s, double) { worst.push_back(s.n); });
  // The quiet series is stable at its minimum of 30 frames and timed no
  // more; the other goes on, one frame a round, until the clock says so.
  EXPECT_TRUE(run.quiet.stable);
  EXPECT_EQ(run.quiet.frameMs.size(), 30u);
  EXPECT_FALSE(run.noisy.stable);
  EXPECT_EQ(run.noisy.frameMs.size(), 70u);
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
  TimeUntilStable({&run.quiet, &run.noisy}, StoppingRule{}, [&](std::int32_t n) { return run.frames(n); },
                  [&] { return ++run.checks > 0; });
  EXPECT_EQ(run.quiet.frameMs.size(), 30u);
  EXPECT_EQ(run.noisy.frameMs.size(), 30u);
  EXPECT_EQ(run.checks, 1);
}

TEST(TimeUntilStable, StopsByItselfWhenEverySeriesIsStable) {
  TimedSeries a{1000, {}, false};
  TimedSeries b{2000, {}, false};
  FakeFrames frames{{{1000, bench_test::SteadyFrames(100, 0.6, 0.01)}, {2000, bench_test::SteadyFrames(100, 2.4, 0.01)}}};
  TimeUntilStable({&a, &b}, StoppingRule{}, [&](std::int32_t n) { return frames(n); }, [] { return false; });
  EXPECT_TRUE(a.stable);
  EXPECT_TRUE(b.stable);
  EXPECT_EQ(frames.order.size(), 60u);
}

}  // namespace
