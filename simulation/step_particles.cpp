// One whole frame of gravity steps, on the instruction-set path chosen in
// step_isa.cpp: a vector path with its thread team (step_team.cpp), or the
// StepParticle loop itself. Tests may also choose the vector paths' frame on
// plain arrays (StepIsa::kArray), and call a path's division by itself.

#include "simulation/particles.h"
#include "simulation/step_isa.h"
#include "simulation/step_particles_paths.h"
#include "simulation/step_team.h"
#include "simulation/step_test_hooks.h"

namespace simulation {

void StepParticles(std::int32_t count) {
  const std::int32_t live = LiveCount(count);
  if (const step_paths::VectorPath* path = step_paths::VectorPathOf(ActiveStepIsa())) {
    step_paths::StepVectorFrame(live, path->step, path->help);
    return;
  }
  for (std::int32_t i = 0; i < live; ++i) StepParticle(i, live);
}

bool StepForceFactors(StepIsa isa, const double* num, const double* den, float* out, std::int32_t count) {
  bool available = false;
  for (StepIsa test : StepIsasForTests()) available = available || test == isa;
  if (!available) return false;
  if (const step_paths::VectorPath* path = step_paths::VectorPathOf(isa)) {
    path->forceFactors(num, den, out, count);
  } else {
    for (std::int32_t k = 0; k < count; ++k) out[k] = static_cast<float>(num[k] / den[k]);
  }
  return true;
}

}  // namespace simulation
