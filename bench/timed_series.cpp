#include "bench/timed_series.h"

namespace bench {

void TimeUntilStable(const std::vector<TimedSeries*>& series, const StoppingRule& rule, const TimeWindow& window,
                     const std::function<double(std::int32_t n)>& timeFrame, const std::function<double()>& elapsedS,
                     const std::function<void(const TimedSeries& worst, double halfWidth)>& onRound) {
  for (;;) {
    const bool early = elapsedS() < window.minS;
    bool any = false;
    for (TimedSeries* s : series) {
      if (s->stable && !early) continue;
      any = true;
      s->frameMs.push_back(timeFrame(s->n));
      s->stable = IsStable(s->frameMs, rule);
    }
    if (!any) return;
    bool allHaveMinimum = true;
    for (const TimedSeries* s : series) {
      allHaveMinimum = allHaveMinimum && static_cast<std::int64_t>(s->frameMs.size()) >= rule.minFrames;
    }
    if (allHaveMinimum && elapsedS() >= window.maxS) return;
    if (onRound) {
      const TimedSeries* worst = nullptr;
      double worstWidth = -1;
      for (const TimedSeries* s : series) {
        if (s->stable) continue;
        const double width = RelativeHalfWidth(MedianInterval(s->frameMs));
        if (width > worstWidth) {
          worstWidth = width;
          worst = s;
        }
      }
      if (worst) onRound(*worst, worstWidth);
    }
  }
}

}  // namespace bench
