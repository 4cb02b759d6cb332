// Hooks into the gravity step for tests and benchmarks; the program itself
// never calls them.
//
// The force-factor pass of the vector paths works each vector of quotients
// out on the divider or by a reciprocal route on the FMA units, to the same
// floats (step_particles_vector.cpp). Which vectors take which route is an
// 8-bit pattern taken in turn, a set bit for the reciprocal route; each
// processor gets its own (step_particles.cpp). Tests force each pattern to
// run the reciprocal route on every machine, and count the lanes its check
// sends back to the divider.
#pragma once

#include <cstdint>

#include "simulation/step_isa.h"

namespace simulation {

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
