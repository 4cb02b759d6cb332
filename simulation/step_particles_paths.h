// Entry points of the instruction-set paths of StepParticles, the scratch
// store they work in and the rows a helper thread hands to them. Internal to
// simulation/: step_isa.cpp chooses a path at run time;
// step_particles_vector.cpp is compiled once per instruction set, and each
// entry point must only be called on a processor that has it.
//
// Everything shared between the two threads is read and written through the
// compiler's __atomic builtins rather than std::atomic: the vector file may
// not instantiate standard-library templates (see there).
#pragma once

#include <cstdint>

#include "simulation/particles.h"
#include "simulation/step_test_hooks.h"
#include "simulation/step_threads.h"

namespace simulation::step_paths {

// Vector blocks may run this far past the last live particle; the scratch
// arrays are padded so that they never leave them.
inline constexpr std::int32_t kPadding = 16;
inline constexpr std::int32_t kScratchLength = maxParticles + kPadding;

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
  // reciprocal route (see step_particles_vector.cpp). The same floats either
  // way; only the speed differs.
  std::uint32_t reciprocalPattern;
};

// The pattern of the next frame: the one a test forced, or the processor's
// own for the active path (step_share.cpp).
std::uint32_t FrameReciprocalPattern();

// Lanes of force factors that the reciprocal route left to the divider,
// since the process started (for tests; counted with relaxed atomic adds).
inline std::int64_t offRouteLanes = 0;

// HOW THE HELPER HANDS OVER
//
// The frame's divisions come in rows. The upper row of particle k holds the
// force factors of the pulls on k of the particles above it, from unmoved
// positions; the moved row of particle p holds those of the pulls of p,
// moved, on the particles that are still to be stepped. A helper thread works
// out rows ahead of the main thread into a ring of slots and publishes each
// one when it is complete. The main thread looks at a row's slot once, when
// it needs the row: if the slot says "done, this frame, this row" it reads
// the factors from there, and otherwise it works the row out itself, the
// same numbers the same way. It never waits, and the helper may be slow,
// stopped or absent at any point without changing a bit of the result.
//
// A slot is reused for the row kRing further on only after the main thread
// has reported (in mainDone) the step that read it, so the helper never
// writes a slot the main thread may still read.
//
// Moved rows: the main thread adds the moved row of particle p to the sums
// of the particles above p + kMovedDelay while it steps particle
// p + kMovedDelay, which gives the helper the time of kMovedDelay - 1 steps to
// work the row out once p has moved. The pulls that the delay leaves out are
// added one by one to the next particle's sum at each step.
inline constexpr std::int32_t kRing = 8;
inline constexpr std::int32_t kMovedDelay = 3;
static_assert(kRing > kMovedDelay + 1, "a moved row's slot is reused only after its row was read");

struct alignas(64) RowSlot {
  // Tag(frame, row) once the factors are complete, anything else before.
  std::uint64_t state;
  alignas(kArrayAlignment) float force[kScratchLength];
};

struct HandOver {
  // The frame number and the number of particles the main thread has
  // stepped, Tag(frame, count): written by the main thread after each step,
  // with the moved position of the step already in the scratch store.
  alignas(64) std::uint64_t mainDone;
  alignas(64) RowSlot upper[kRing];
  RowSlot moved[kRing];
};

inline constexpr std::uint64_t Tag(std::uint32_t frame, std::int32_t value) {
  return (static_cast<std::uint64_t>(frame) << 32) | static_cast<std::uint32_t>(value);
}

// A frame with the helper, as far as the main thread sees it: the hand-over
// to read from, this frame's number, and the counts to add to.
struct MainSide {
  HandOver* handOver;  // null: no helper this frame
  std::uint32_t frame;
  StepRowCounts* counts;
  HelperHook hook;     // null but in tests
};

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
