// The choice of the step's instruction-set path.
//
// The vector paths live in files compiled for their own instruction sets and
// are chosen here at run time, by hand rather than by the compiler's function
// multi-versioning, which the Windows toolchain does not support. The plain
// path is the StepParticle loop itself: on a processor without FMA a fused
// multiply-add is a library routine, and reordering the frame around it would
// gain nothing.

#include "simulation/step_isa.h"

#include "simulation/step_test_hooks.h"

namespace simulation {
namespace {

bool Supported(StepIsa isa) {
  switch (isa) {
    case StepIsa::kScalar:
    case StepIsa::kArray:
      return true;
    case StepIsa::kAvx2:
#if defined(GRAVITY_STEP_AVX2)
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
      return false;
#endif
    case StepIsa::kAvx512:
#if defined(GRAVITY_STEP_AVX512)
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("fma");
#else
      return false;
#endif
  }
  return false;
}

StepIsa& Active() {
  static StepIsa active = AvailableStepIsas().back();
  return active;
}

}  // namespace

std::vector<StepIsa> StepIsasForTests() {
  std::vector<StepIsa> isas = AvailableStepIsas();
  isas.push_back(StepIsa::kArray);
  return isas;
}

std::vector<StepIsa> AvailableStepIsas() {
  std::vector<StepIsa> isas;
  for (StepIsa isa : {StepIsa::kScalar, StepIsa::kAvx2, StepIsa::kAvx512}) {
    if (Supported(isa)) isas.push_back(isa);
  }
  return isas;
}

StepIsa ActiveStepIsa() { return Active(); }

bool SetStepIsa(StepIsa isa) {
  if (!Supported(isa)) return false;
  Active() = isa;
  return true;
}

const char* StepIsaName(StepIsa isa) {
  switch (isa) {
    case StepIsa::kScalar:
      return "scalar";
    case StepIsa::kAvx2:
      return "avx2";
    case StepIsa::kAvx512:
      return "avx512";
    case StepIsa::kArray:
      return "array";
  }
  return "unknown";
}

}  // namespace simulation
