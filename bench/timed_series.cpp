/*
 * Plans and runs interleaved timing rounds. PlanRounds turns a time window into a round count and
 * frame limits that keep minFrames at least 1 and maxFrames at least minFrames. TimeRounds walks
 * that plan and appends one vector of frame times per round to every series. The caller owns the
 * series, the clock and the frame function, and TimeRounds reads the clock only to decide when a
 * round may end, so the plan's startS and endS must be on the clock of `elapsedS`.
 */
#include "bench/timed_series.h"

#include <algorithm>
#include <cmath>

namespace bench {

RoundPlan PlanRounds(double startS, double endS, std::int32_t minFrames, std::int32_t warmupFrames,
                     std::int32_t maxFrames) {
  RoundPlan plan;
  // A window that ends before it starts counts as empty. Examples: a span of 7.9 s floors to 7
  // rounds, 250 s clamps to 100, and 2 s or less clamps to kMinRounds.
  const double span = std::max(0.0, endS - startS);
  plan.rounds = static_cast<std::int32_t>(std::clamp(std::floor(span / kRoundS), double{kMinRounds},
                                                     double{kMaxRounds}));
  plan.startS = startS;
  plan.endS = std::max(startS, endS);
  plan.warmupFrames = warmupFrames;
  plan.minFrames = std::max<std::int32_t>(1, minFrames);
  plan.maxFrames = std::max(plan.minFrames, maxFrames);
  return plan;
}

void TimeRounds(const std::vector<TimedSeries*>& series, const RoundPlan& plan,
                const std::function<double(std::int32_t n)>& timeFrame, const std::function<double()>& elapsedS,
                const std::function<void(std::int32_t roundsDone)>& onRound) {
  // The divisor is at least 1, so a zero-round plan cannot divide by zero. Example: start 10, end
  // 20, 10 rounds gives a slice of 1 s, and round k ends at 11 + k.
  const double slice = (plan.endS - plan.startS) / std::max(1, plan.rounds);
  for (std::int32_t k = 0; k < plan.rounds; ++k) {
    const double roundEndS = plan.startS + (k + 1) * slice;
    for (TimedSeries* s : series) {
      // Warm-up results are dropped; only frames pushed below land in the round.
      for (std::int32_t f = 0; f < plan.warmupFrames; ++f) timeFrame(s->n);
      s->rounds.emplace_back();
    }
    for (;;) {
      bool allHaveMinimum = true;
      bool allHaveMaximum = true;
      for (const TimedSeries* s : series) {
        const auto frames = static_cast<std::int32_t>(s->rounds.back().size());
        allHaveMinimum = allHaveMinimum && frames >= plan.minFrames;
        allHaveMaximum = allHaveMaximum && frames >= plan.maxFrames;
      }
      // The clock is read only once every series has its minimum, because of short-circuiting. An
      // empty series list leaves both flags true and ends each round at once.
      if (allHaveMaximum || (allHaveMinimum && elapsedS() >= roundEndS)) break;
      for (TimedSeries* s : series) {
        // A series already at its maximum is skipped while the others go on, so frame counts in
        // one round can differ between series.
        if (static_cast<std::int32_t>(s->rounds.back().size()) < plan.maxFrames) {
          s->rounds.back().push_back(timeFrame(s->n));
        }
      }
    }
    if (onRound) onRound(k + 1);
  }
}

}  // namespace bench
