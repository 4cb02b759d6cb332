/*
 * Works out the count that fits 40 ms from the series already timed at maxParticles. When nothing
 * fits on the helper path, it times one count just below the helper threshold and adds that as a
 * second path. It then times frames at the capped count to compare with the prediction. Finally it
 * leaves the store restored to the initial snapshot.
 */
#include "bench/count_measurement.h"

#include <vector>

#include "bench/count_from_cost.h"
#include "simulation/particles.h"
#include "simulation/step_isa.h"
#include "simulation/step_threads.h"

namespace bench {

CountResult MeasureCount(const simulation::StoreSnapshot& initial, const Series& atCap, const CountEffort& effort,
                         const std::function<double()>& elapsedS, double untilS) {
  using namespace simulation;
  // Only with two step threads and a vector ISA do counts from kDefaultStepHelperMinCount up run
  // with the helper; otherwise the cost at maxParticles serves every count from 2.
  const bool helperPath = StepThreads() == 2 && ActiveStepIsa() != StepIsa::kScalar;
  const Series* costSeries = &atCap;
  CountResult count;
  count.costThreads = helperPath ? 2 : 1;
  std::vector<CountPath> paths{
      {helperPath ? kDefaultStepHelperMinCount : 2, 0, CostPerPairVisit(Median(RoundMedians(atCap)), atCap.n)}};
  Counts counts = CountsAtBudget(paths, kFrameBudgetMs, maxParticles);

  Series belowHelper;
  // Counts below the helper threshold run on one thread at another cost, so the largest of them is
  // timed in its own rounds and becomes a path covering 2 up to it.
  if (counts.uncapped == 0 && helperPath && kDefaultStepHelperMinCount > 2) {
    belowHelper.n = kDefaultStepHelperMinCount - 1;
    TimeSeriesRounds(initial, {&belowHelper}, PlanRounds(elapsedS(), untilS, effort.minFramesPerRound), elapsedS,
                     {});
    paths.push_back({2, belowHelper.n, CostPerPairVisit(Median(RoundMedians(belowHelper)), belowHelper.n)});
    counts = CountsAtBudget(paths, kFrameBudgetMs, maxParticles);
    costSeries = &belowHelper;
    count.costThreads = 1;
  }

  count.capped = static_cast<std::int32_t>(counts.capped);
  count.uncapped = counts.uncapped;
  count.costN = costSeries->n;
  const Interval ms = MedianInterval(RoundMedians(*costSeries));
  // perPair is 1e6 / (n (n - 1)); multiplied by a frame time in ms it gives ns a visit, so 56.2425
  // ms at 7500 gives 1 ns.
  const double perPair = CostPerPairVisit(1e6, costSeries->n);
  count.costNs = {ms.median * perPair, ms.low * perPair, ms.high * perPair};
  count.predictedMs = PredictedFrameMs(count.costNs.median * 1e-6, count.capped);
  // Below 2 no count fits, so no frames are timed and measuredMs and confirmFrames stay untouched.
  if (count.capped >= 2) {
    TimeStepFrame(initial, count.capped);  // warm-up
    std::vector<double> frames;
    for (std::int32_t f = 0; f < effort.confirmFrames; ++f) frames.push_back(TimeStepFrame(initial, count.capped));
    count.confirmFrames = effort.confirmFrames;
    count.measuredMs = MedianInterval(frames);
  }
  initial.Restore();
  return count;
}

}  // namespace bench
