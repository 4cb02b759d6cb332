// The count at 40 ms a frame, measured: from the cost per pair visit at 7500
// on the path frames of 2500 and more take; only when no count fits there,
// from frames timed on the one-thread path below it. Then frames at the
// capped count are timed to confirm the prediction.
#pragma once

#include <cstdint>
#include <functional>

#include "bench/bench_report.h"
#include "bench/step_frames.h"
#include "simulation/store_snapshot.h"

namespace bench {

inline constexpr double kFrameBudgetMs = 40;

struct CountEffort {
  std::int32_t minFramesPerRound = 3;  // for the one-thread path's rounds, when needed
  std::int32_t confirmFrames = 15;
};

// `atCap` is the series timed at 7500; the one-thread path, when needed, is
// timed in rounds until `untilS` on the clock `elapsedS`.
CountResult MeasureCount(const simulation::StoreSnapshot& initial, const Series& atCap, const CountEffort& effort,
                         const std::function<double()>& elapsedS, double untilS);

}  // namespace bench
