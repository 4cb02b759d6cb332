// Hooks into the gravity step for tests and benchmarks; the program itself
// never calls them.
//
// The helper thread (step_threads.h) can be held or stopped at each point of
// the hand-over, made to take part in frames of any size, and waited for.
// The division of the force factors can be called on each path by itself.
#pragma once

#include <cstdint>
#include <vector>

#include "simulation/step_isa.h"

namespace simulation {

// The paths the tests step with: AvailableStepIsas, then StepIsa::kArray,
// which runs the vector paths' frame, hand-over and division on plain arrays
// on every processor.
std::vector<StepIsa> StepIsasForTests();

// A hook called where the hand-over can fall either way. The
// helper calls it before working out a row, when the row is complete but not
// yet published, and once it is published (upperRow tells the kind of row);
// the main thread calls it at the start of every particle's step
// (kMainStep, with the particle's index as `row`). Returning false stops the
// helper for the rest of the frame; the main thread ignores the result. A
// hook may block the helper for as long as it likes, or the main thread
// while it waits for the helper to reach a point.
enum class HelperPoint : std::int32_t { kBeforeRow, kBeforePublish, kPublished, kMainStep };
using HelperHook = bool (*)(HelperPoint point, bool upperRow, std::int32_t row);
// Takes effect at the next frame; nullptr removes it.
void SetStepHelperHook(HelperHook hook);
// Blocks until the helper has finished with its last frame (the program
// itself never waits for the helper).
void WaitForStepHelper();
// Frames of `count` live particles or more get the helper when two threads
// are set (kDefaultStepHelperMinCount in step_threads.h until changed).
void SetStepHelperMinCount(std::int32_t count);

// num[k] / den[k] rounded to double, then to float, for k < count, divided
// as the frame on `isa` divides its force factors (on the plain path, as
// StepParticle divides). Returns false, and writes nothing, when
// the path is not available here.
bool StepForceFactors(StepIsa isa, const double* num, const double* den, float* out, std::int32_t count);

}  // namespace simulation
