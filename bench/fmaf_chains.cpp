#include "bench/fmaf_chains.h"

#include <cmath>

namespace bench {
namespace {

#if defined(__x86_64__) || defined(__i386__)
// Only called on the vector paths, which exist only where the processor has
// FMA; the attribute lets the builtin become that one instruction.
__attribute__((target("fma"))) void InstructionChains(std::int64_t steps, float a, float b, float* accX,
                                                     float* accY) {
  float x = *accX;
  float y = *accY;
  for (std::int64_t k = 0; k < steps; ++k) {
    x = __builtin_fmaf(a, b, x);
    y = __builtin_fmaf(a, b, y);
  }
  *accX = x;
  *accY = y;
}
#endif

void LibraryChains(std::int64_t steps, float a, float b, float* accX, float* accY) {
  float x = *accX;
  float y = *accY;
  for (std::int64_t k = 0; k < steps; ++k) {
    x = std::fmaf(a, b, x);
    y = std::fmaf(a, b, y);
  }
  *accX = x;
  *accY = y;
}

}  // namespace

void RunFmafChains(simulation::StepIsa isa, std::int64_t steps, float a, float b, float* accX, float* accY) {
#if defined(__x86_64__) || defined(__i386__)
  if (isa != simulation::StepIsa::kScalar) {
    InstructionChains(steps, a, b, accX, accY);
    return;
  }
#else
  (void)isa;
#endif
  LibraryChains(steps, a, b, accX, accY);
}

}  // namespace bench
