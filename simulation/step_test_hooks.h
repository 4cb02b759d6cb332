// Hooks into the gravity step for tests and benchmarks; the program itself
// never calls them.
//
// The helper thread (step_threads.h) can be held or stopped at each point of
// the hand-over, made to take part in frames of any size, and waited for.
//
// The force-factor pass of the vector paths works each vector of quotients
// out on the divider or by a reciprocal route on the FMA units, to the same
// floats (step_frame_algorithm.h). Which vectors take which route is an
// 8-bit pattern taken in turn, a set bit for the reciprocal route; each
// processor gets its own (step_share.cpp). Tests force each pattern to
// run the reciprocal route on every machine, and count the lanes its check
// sends back to the divider.
#pragma once

#include <cstdint>
#include <vector>

#include "simulation/step_isa.h"

namespace simulation {

// The paths the tests step with: AvailableStepIsas, then StepIsa::kArray,
// which runs the vector paths' frame, hand-over and force-factor routes on
// plain arrays on every processor.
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

inline constexpr std::uint32_t kAllDivider = 0x00;
inline constexpr std::uint32_t kAlternateRoutes = 0x55;
inline constexpr std::uint32_t kAllReciprocal = 0xFF;

// The pattern the path uses on this processor unless one is forced.
std::uint32_t ProcessorReciprocalPattern(StepIsa isa);
// Makes every vector path use `pattern` (its low 8 bits) from the next
// frame on, whatever the processor.
void ForceReciprocalPattern(std::uint32_t pattern);
// Back to each processor's own pattern.
void UseProcessorReciprocalPattern();

// Lanes the reciprocal route's check has sent to the divider, on both
// threads, since the process started.
std::int64_t OffRouteLanesSoFar();

// num[k] / den[k] rounded to double, then to float, for k < count, as the
// frame's pass on `isa` works them out with `pattern`. Returns false, and
// writes nothing, when the path is not available here. The plain path
// divides.
bool StepForceFactors(StepIsa isa, std::uint32_t pattern, const double* num, const double* den, float* out,
                      std::int32_t count);
// How near a float rounding midpoint, in double ulps, `isa`'s reciprocal
// route gives a lane to the divider (0 for the plain path).
std::int64_t MidpointMargin(StepIsa isa);

}  // namespace simulation
