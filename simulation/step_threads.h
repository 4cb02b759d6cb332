// How many threads StepParticles runs on.
//
// On the vector paths a second, helper thread may work out force factors
// ahead of the main thread and hand them over. The results are the same bit
// for bit with and without it, and the main thread never waits for it: what
// the helper has not finished when it is needed, the main thread works out
// itself. The helper runs at the lowest priority, so it only ever uses
// processor time that nothing else wants, and it sleeps between frames.
#pragma once

#include <cstdint>

namespace simulation {

// The number StepParticles starts with: 2 where the process may run on two or
// more processors, else 1.
std::int32_t DefaultStepThreads();

// 1 or 2: the threads StepParticles uses now on the vector paths (the scalar
// path always runs on one).
std::int32_t StepThreads();

// Makes StepParticles use 1 or 2 threads; 2 starts the helper at the next
// frame even where only one processor is available. Returns false, and
// changes nothing, for any other number.
bool SetStepThreads(std::int32_t threads);

// Frames of fewer live particles run on one thread even with 2 set: their
// rows are short, and fetching them from the helper's core costs the main
// thread more than it saves (the measurements behind the bound are in
// docs/performance.md, "Two threads"). Tests lower it to exercise the helper
// on small frames (step_test_hooks.h).
inline constexpr std::int32_t kDefaultStepHelperMinCount = 2500;

// Rows of force factors the main thread took from the helper or worked out
// itself, since the process started. An upper row is one particle's pulls of
// the unmoved particles above it; a moved row one moved particle's pulls on
// those still to be stepped.
struct StepRowCounts {
  std::int64_t upperFromHelper = 0;
  std::int64_t upperOwn = 0;
  std::int64_t movedFromHelper = 0;
  std::int64_t movedOwn = 0;
};
StepRowCounts StepRowCountsSoFar();

}  // namespace simulation
