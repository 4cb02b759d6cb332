// A vector frame with the thread team (step_team.cpp): internal to
// simulation/, called by StepParticles for the path it has chosen.
#pragma once

#include <cstdint>

#include "simulation/step_helper.h"
#include "simulation/step_particles_paths.h"

namespace simulation::step_paths {

// Runs one frame of `live` particles on the main thread's path `step`, with
// the helper on `help` where the settings and the helper's state allow.
void StepVectorFrame(std::int32_t live, StepFrameFn step, HelpFrameFn help);

}  // namespace simulation::step_paths
