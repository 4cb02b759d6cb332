// The share of the force-factor vectors that each processor sends to the
// divider and to the reciprocal route (step_frame_algorithm.h), and the
// hooks through which tests force a share and call the pass directly.

#include <cstdint>

#include "simulation/step_isa.h"
#include "simulation/step_particles_paths.h"
#include "simulation/step_test_hooks.h"

namespace simulation {
namespace {

// A pattern forced by a test, or -1 for the processor's own.
std::int32_t& ForcedPattern() {
  static std::int32_t pattern = -1;
  return pattern;
}

bool Available(StepIsa isa) {
  for (StepIsa available : StepIsasForTests()) {
    if (available == isa) return true;
  }
  return false;
}

}  // namespace

// Which force-factor vectors take the reciprocal route rather than the
// divider, by processor. The routes give the same floats; only the time
// differs, so the choice is made from what the processor is, not from a
// timing at start-up, which a busy machine would throw off.
//  - Intel cores divide doubles at about two cycles a lane, and the divider
//    and the FMA units work side by side: on a Xeon (AVX-512, a loop over
//    7504 lanes of the pass) every vector on the divider took 0.60 ns a
//    lane, every vector on the reciprocal route 0.41, and the two in turn
//    0.33. Both paths take turns; the AVX2 path was not measured apart, and
//    its divider has the same rate per lane. Whole frames with the route
//    have not been timed on an Intel core yet (on Zen 5 the frame lost more
//    to the route than the pass alone said).
//  - AMD's Zen cores divide fast enough that the chain, not the divider,
//    holds the frame; the reciprocal route only adds work there. On a
//    Zen 5 EPYC the divider alone ran the pass at 0.15-0.16 ns a lane
//    (AVX-512) and 0.27-0.31 (AVX2), the reciprocal route alone at 0.28-0.40
//    and 0.70-0.87. With one thread the route made the whole frame slower
//    at every share (AVX-512: one vector in four 0-20% slower, all of them
//    70-80%; AVX2: 20-70% and 130-200%), and with two threads no share made
//    it faster beyond the noise (docs/performance.md).
//    Other processors keep the divider too.
// step-share-bench (bench/) times every share, to choose again on a processor
// not measured here.
std::uint32_t ProcessorReciprocalPattern(StepIsa isa) {
  if (isa == StepIsa::kScalar) return kAllDivider;
  // The tests' path takes both routes wherever it runs.
  if (isa == StepIsa::kArray) return kAlternateRoutes;
  __builtin_cpu_init();
  return __builtin_cpu_is("intel") ? kAlternateRoutes : kAllDivider;
}

void ForceReciprocalPattern(std::uint32_t pattern) { ForcedPattern() = static_cast<std::int32_t>(pattern & 0xFFu); }

void UseProcessorReciprocalPattern() { ForcedPattern() = -1; }

std::int64_t OffRouteLanesSoFar() { return __atomic_load_n(&step_paths::offRouteLanes, __ATOMIC_RELAXED); }

bool StepForceFactors(StepIsa isa, std::uint32_t pattern, const double* num, const double* den, float* out,
                      std::int32_t count) {
  if (!Available(isa)) return false;
  if (const step_paths::VectorPath* path = step_paths::VectorPathOf(isa)) {
    path->forceFactors(num, den, out, count, pattern & 0xFFu);
  } else {
    for (std::int32_t k = 0; k < count; ++k) out[k] = static_cast<float>(num[k] / den[k]);
  }
  return true;
}

std::int64_t MidpointMargin(StepIsa isa) {
  const step_paths::VectorPath* path = step_paths::VectorPathOf(isa);
  return path != nullptr ? path->midpointMargin : 0;
}

std::uint32_t step_paths::FrameReciprocalPattern() {
  const std::int32_t forced = ForcedPattern();
  return forced >= 0 ? static_cast<std::uint32_t>(forced) : ProcessorReciprocalPattern(ActiveStepIsa());
}

}  // namespace simulation
