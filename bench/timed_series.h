// Timing several counts of particles in rounds, and the rule that says how
// many rounds a run gets and when each ends: the loop of gravity-bench, apart
// from the clock and the frames themselves, which the caller passes in
// (tests pass made-up ones).
//
// A frame's time depends on the state of the machine at that moment, and
// neighbouring frames share it: an interval over the frames of one stretch
// of time says how well that stretch is known, not what the next stretch,
// or the next run, will show. So each count is timed in rounds spread evenly
// over the run, each round with its own warm-up, and the figures come from
// the rounds' medians: their spread holds the machine's wandering over the
// run. The number of rounds is fixed before the first frame, by the time
// there is; nothing stops early when an interval first looks narrow, since
// that would pick the moments at which it happens to look narrower than it is.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace bench {

struct TimedSeries {
  std::int32_t n = 0;
  std::vector<std::vector<double>> rounds;  // each round's frames, in the order they were timed
};

// The stopping rule.
struct RoundPlan {
  std::int32_t rounds = 0;
  double startS = 0;  // on the clock of `elapsedS`
  double endS = 0;    // round k ends at startS + (k + 1) (endS - startS) / rounds
  std::int32_t warmupFrames = 1;       // per count and round, not kept
  std::int32_t minFrames = 3;          // per count and round, even when its time is up
  std::int32_t maxFrames = 500;        // per count and round: a round of nothing but tiny
                                       // frames ends early rather than keep millions
};

inline constexpr std::int32_t kMinRounds = 6;   // the fewest for a 95 % interval from order statistics
inline constexpr std::int32_t kMaxRounds = 100;
inline constexpr double kRoundS = 1.0;          // one round per second of the time there is

// A plan of one round a second between `startS` and `endS`, at least
// kMinRounds and at most kMaxRounds of them.
RoundPlan PlanRounds(double startS, double endS, std::int32_t minFrames, std::int32_t warmupFrames = 1,
                     std::int32_t maxFrames = 500);

// Times the plan's rounds. In each round every series gets its warm-up
// frames, then frames of all series are timed in turn, one each, until the
// round's time is up and each has its minimum, or each has its maximum.
// Interleaving spreads a burst of other work over all of them instead of
// spoiling one. After every round `onRound` gets the number of rounds done.
void TimeRounds(const std::vector<TimedSeries*>& series, const RoundPlan& plan,
                const std::function<double(std::int32_t n)>& timeFrame, const std::function<double()>& elapsedS,
                const std::function<void(std::int32_t roundsDone)>& onRound = {});

}  // namespace bench
