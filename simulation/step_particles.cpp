// One whole frame of gravity steps, on the instruction-set path chosen in
// step_isa.cpp: a vector path with its thread team (step_team.cpp), or the
// StepParticle loop itself. Tests may also choose the vector paths' frame on
// plain arrays (StepIsa::kArray).

#include "simulation/particles.h"
#include "simulation/step_isa.h"
#include "simulation/step_particles_paths.h"
#include "simulation/step_team.h"

namespace simulation {

void StepParticles(std::int32_t count) {
  const std::int32_t live = LiveCount(count);
  switch (ActiveStepIsa()) {
#if defined(GRAVITY_STEP_AVX512)
    case StepIsa::kAvx512:
      step_paths::StepVectorFrame(live, step_paths::StepFrameAvx512, step_paths::HelpFrameAvx512);
      return;
#endif
#if defined(GRAVITY_STEP_AVX2)
    case StepIsa::kAvx2:
      step_paths::StepVectorFrame(live, step_paths::StepFrameAvx2, step_paths::HelpFrameAvx2);
      return;
#endif
    case StepIsa::kArray:
      step_paths::StepVectorFrame(live, step_paths::StepFrameArray, step_paths::HelpFrameArray);
      return;
    default:
      for (std::int32_t i = 0; i < live; ++i) StepParticle(i, live);
      return;
  }
}

}  // namespace simulation
