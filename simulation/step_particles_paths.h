// Entry points of the instruction-set paths of StepParticles and the scratch
// store they work in (the rows a helper thread hands to them are in
// step_hand_over.h). Internal to
// simulation/: step_isa.cpp chooses a path at run time;
// step_particles_vector.cpp is compiled once per instruction set, and each
// of its entry points must only be called on a processor that has it; the
// array path (step_particles_array.cpp) runs anywhere.
#pragma once

#include <cstdint>

#include "simulation/particles.h"
#include "simulation/step_hand_over.h"
#include "simulation/step_test_hooks.h"

namespace simulation::step_paths {

// Working arrays of one frame, indexed by particle number, filled by
// step_team.cpp before the frame with kPadding tame entries past the
// live ones. Static storage rather than the stack: the kernels must not rely on over-aligned stack
// objects (Win64 does not align the stack beyond 16 bytes).
struct FrameScratch {
  // Position and mass at the start of the frame. A particle's position here
  // stays unmoved while the store's moves on.
  alignas(kArrayAlignment) float x[kScratchLength];
  alignas(kArrayAlignment) float y[kScratchLength];
  alignas(kArrayAlignment) float m[kScratchLength];
  // Moved positions, written as each particle is stepped.
  alignas(kArrayAlignment) float movedX[kScratchLength];
  alignas(kArrayAlignment) float movedY[kScratchLength];
  // Running velocity sums of the particles not yet stepped: the velocity
  // plus the pulls of the particles below them that have already moved.
  alignas(kArrayAlignment) float accX[kScratchLength];
  alignas(kArrayAlignment) float accY[kScratchLength];
  // Pulls of the particles above one particle, worked out one particle ahead:
  // force factor and offset per other particle. Two sets, used in turn.
  alignas(kArrayAlignment) float force[2][kScratchLength];
  alignas(kArrayAlignment) float dx[2][kScratchLength];
  alignas(kArrayAlignment) float dy[2][kScratchLength];
  // Which of the force-factor vectors take the reciprocal route rather than
  // the divider: the bits of an 8-bit pattern in turn, a set bit for the
  // reciprocal route (see step_frame_algorithm.h). The same floats either
  // way; only the speed differs.
  std::uint32_t reciprocalPattern;
};

// The pattern of the next frame: the one a test forced, or the processor's
// own for the active path (step_share.cpp).
std::uint32_t FrameReciprocalPattern();

// Lanes of force factors that the reciprocal route left to the divider,
// since the process started (for tests; counted with relaxed atomic adds).
inline std::int64_t offRouteLanes = 0;

// The same frame on plain arrays, for tests (StepIsa::kArray).
void StepFrameArray(std::int32_t live, FrameScratch& scratch, const MainSide& main);
void HelpFrameArray(std::int32_t live, const FrameScratch& scratch, HandOver& handOver, std::uint32_t frame,
                    HelperHook hook);
void ForceFactorsArray(const double* num, const double* den, float* out, std::int32_t count,
                       std::uint32_t pattern);
std::int64_t MidpointMarginArray();
#if defined(GRAVITY_STEP_AVX2)
void StepFrameAvx2(std::int32_t live, FrameScratch& scratch, const MainSide& main);
void HelpFrameAvx2(std::int32_t live, const FrameScratch& scratch, HandOver& handOver, std::uint32_t frame,
                   HelperHook hook);
// The force factors num[k] / den[k], k < count, as the frame works them out
// with `pattern`'s routes, and the route's midpoint margin in double ulps.
void ForceFactorsAvx2(const double* num, const double* den, float* out, std::int32_t count,
                      std::uint32_t pattern);
std::int64_t MidpointMarginAvx2();
#endif
#if defined(GRAVITY_STEP_AVX512)
void StepFrameAvx512(std::int32_t live, FrameScratch& scratch, const MainSide& main);
void HelpFrameAvx512(std::int32_t live, const FrameScratch& scratch, HandOver& handOver, std::uint32_t frame,
                     HelperHook hook);
void ForceFactorsAvx512(const double* num, const double* den, float* out, std::int32_t count,
                        std::uint32_t pattern);
std::int64_t MidpointMarginAvx512();
#endif

}  // namespace simulation::step_paths
