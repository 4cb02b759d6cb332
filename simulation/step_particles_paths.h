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
#include "simulation/step_isa.h"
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
};

// The entry points of one vector path: each path's file (step_particles_vector.cpp
// per instruction set, step_particles_array.cpp) defines its VectorPath from
// the one algorithm of step_frame_algorithm.h.
using StepFrameFn = void (*)(std::int32_t live, FrameScratch& scratch, const MainSide& main);
using HelpFrameFn = void (*)(std::int32_t live, const FrameScratch& scratch, HandOver& handOver,
                             std::uint32_t frame, HelperHook hook);
struct VectorPath {
  StepFrameFn step;  // the main thread's side of a frame
  HelpFrameFn help;  // the helper's side of a frame
  // The force factors num[k] / den[k], k < count, divided as the frame
  // divides them (for the tests).
  void (*forceFactors)(const double* num, const double* den, float* out, std::int32_t count);
};

// The same frame on plain arrays, for tests (StepIsa::kArray).
extern const VectorPath kArrayPath;
#if defined(GRAVITY_STEP_AVX2)
extern const VectorPath kAvx2Path;
#endif
#if defined(GRAVITY_STEP_AVX512)
extern const VectorPath kAvx512Path;
#endif

// The vector path of `isa`, or null for the StepParticle loop. A path of an
// instruction set may only be run on a processor that has it.
inline const VectorPath* VectorPathOf(StepIsa isa) {
  switch (isa) {
#if defined(GRAVITY_STEP_AVX512)
    case StepIsa::kAvx512:
      return &kAvx512Path;
#endif
#if defined(GRAVITY_STEP_AVX2)
    case StepIsa::kAvx2:
      return &kAvx2Path;
#endif
    case StepIsa::kArray:
      return &kArrayPath;
    default:
      return nullptr;
  }
}

}  // namespace simulation::step_paths
