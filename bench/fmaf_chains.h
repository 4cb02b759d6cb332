// The chain a gravity frame is made of, alone: dependent fused multiply-adds,
// acc = fmaf(a, b, acc), with nothing else around them. gravity-bench times
// it to find the latency that bounds a frame.
#pragma once

#include <cstdint>

#include "simulation/step_isa.h"

namespace bench {

// Two side-by-side chains of `steps` dependent fused multiply-adds each, on
// the FMA instruction where `isa` is a vector path (the step's running sums
// use it there), and through the library's fmaf on the scalar path.
void RunFmafChains(simulation::StepIsa isa, std::int64_t steps, float a, float b, float* accX, float* accY);

}  // namespace bench
