// One whole frame of gravity steps, on the widest instruction set the
// processor offers.
//
// The vector paths live in files compiled for their own instruction sets and
// are chosen here at run time, by hand rather than by the compiler's function
// multi-versioning, which the Windows toolchain does not support. The plain
// path is the StepParticle loop itself: on a processor without FMA a fused
// multiply-add is a library routine, and reordering the frame around it would
// gain nothing.
//
// The vector paths may have a helper thread (step_helper.h). The scratch
// store comes twice: the helper reads the first during the frames it is
// woken for, and a frame that finds it not yet idle from the last one runs
// on the second, without it, rather than wait.

#include <atomic>
#include <cmath>

#include "platform/cpu.h"
#include "simulation/particles.h"
#include "simulation/step_helper.h"
#include "simulation/step_isa.h"
#include "simulation/step_particles_paths.h"
#include "simulation/step_test_hooks.h"
#include "simulation/step_threads.h"

namespace simulation {
namespace {

bool Supported(StepIsa isa) {
  switch (isa) {
    case StepIsa::kScalar:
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
  }
  return "unknown";
}

namespace {

struct Team {
  step_paths::FrameScratch scratch[2];
  step_paths::HandOver handOver{};
  std::uint32_t frame = 0;
  StepRowCounts counts;
  std::atomic<HelperHook> hook{nullptr};
  // Declared last: destroyed first, so the thread is joined while what it
  // reads still exists.
  step_paths::StepHelper helper{scratch[0], handOver};
};

Team& TheTeam() {
  static Team team;
  return team;
}

std::int32_t& Threads() {
  static std::int32_t threads = DefaultStepThreads();
  return threads;
}

// A pattern forced by a test, or -1 for the processor's own.
std::int32_t& ForcedPattern() {
  static std::int32_t pattern = -1;
  return pattern;
}

std::int32_t& HelperMinCount() {
  static std::int32_t count = kDefaultStepHelperMinCount;
  return count;
}

// The frame's inputs, and tame values in the lanes past the last particle
// that vector blocks compute and throw away.
void FillScratch(std::int32_t n, step_paths::FrameScratch& s) {
  const std::int32_t forced = ForcedPattern();
  s.reciprocalPattern = forced >= 0 ? static_cast<std::uint32_t>(forced) : ProcessorReciprocalPattern(Active());
  for (std::int32_t k = 0; k < n; ++k) {
    s.x[k] = posX[k];
    s.y[k] = posY[k];
    s.m[k] = mass[k];
    s.accX[k] = velX[k];
    s.accY[k] = velY[k];
  }
  for (std::int32_t k = n; k < n + step_paths::kPadding; ++k) {
    s.x[k] = s.y[k] = 0;
    s.m[k] = 1;
    s.accX[k] = s.accY[k] = 0;
  }
}

using StepFrameFn = void (*)(std::int32_t, step_paths::FrameScratch&, const step_paths::MainSide&);

void StepVectorFrame(std::int32_t live, StepFrameFn step, step_paths::HelpFrameFn help) {
  Team& team = TheTeam();
  const HelperHook hook = team.hook.load(std::memory_order_acquire);
  step_paths::MainSide side{nullptr, 0, &team.counts, hook};
  const bool idle = team.helper.Idle();
  step_paths::FrameScratch& scratch = team.scratch[idle ? 0 : 1];
  FillScratch(live, scratch);
  if (idle && Threads() == 2 && live >= HelperMinCount()) {
    side.handOver = &team.handOver;
    side.frame = ++team.frame;
    __atomic_store_n(&team.handOver.mainDone, step_paths::Tag(side.frame, 0), __ATOMIC_RELAXED);
    team.helper.Wake(side.frame, live, help, hook);
  }
  step(live, scratch, side);
}

}  // namespace

std::int32_t DefaultStepThreads() { return platform::AvailableCpuCount() >= 2 ? 2 : 1; }

std::int32_t StepThreads() { return Active() == StepIsa::kScalar ? 1 : Threads(); }

bool SetStepThreads(std::int32_t threads) {
  if (threads != 1 && threads != 2) return false;
  Threads() = threads;
  return true;
}

std::int32_t StepHelperMinCount() { return HelperMinCount(); }

void SetStepHelperMinCount(std::int32_t count) { HelperMinCount() = count; }

StepRowCounts StepRowCountsSoFar() { return TheTeam().counts; }

void SetStepHelperHook(HelperHook hook) { TheTeam().hook.store(hook, std::memory_order_release); }

void WaitForStepHelper() { TheTeam().helper.Wait(); }

// Which force-factor vectors take the reciprocal route rather than the
// divider, by processor. The routes give the same floats; only the time
// differs, so the choice is made from what the processor is, not from a
// timing at start-up, which a busy machine would throw off.
//  - Intel cores divide doubles at about two cycles a lane, and the divider
//    and the FMA units work side by side: on a Xeon (AVX-512, a loop over
//    7504 lanes of the pass) every vector on the divider took 0.60 ns a
//    lane, every vector on the reciprocal route 0.41, and the two in turn
//    0.33. Both paths take turns; the AVX2 path was not measured apart, and
//    its divider has the same rate per lane.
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
  __builtin_cpu_init();
  return __builtin_cpu_is("intel") ? kAlternateRoutes : kAllDivider;
}

void ForceReciprocalPattern(std::uint32_t pattern) { ForcedPattern() = static_cast<std::int32_t>(pattern & 0xFFu); }

void UseProcessorReciprocalPattern() { ForcedPattern() = -1; }

std::int64_t OffRouteLanesSoFar() { return __atomic_load_n(&step_paths::offRouteLanes, __ATOMIC_RELAXED); }

bool StepForceFactors(StepIsa isa, std::uint32_t pattern, const double* num, const double* den, float* out,
                      std::int32_t count) {
  if (!Supported(isa)) return false;
  switch (isa) {
#if defined(GRAVITY_STEP_AVX512)
    case StepIsa::kAvx512:
      step_paths::ForceFactorsAvx512(num, den, out, count, pattern & 0xFFu);
      return true;
#endif
#if defined(GRAVITY_STEP_AVX2)
    case StepIsa::kAvx2:
      step_paths::ForceFactorsAvx2(num, den, out, count, pattern & 0xFFu);
      return true;
#endif
    default:
      for (std::int32_t k = 0; k < count; ++k) out[k] = static_cast<float>(num[k] / den[k]);
      return true;
  }
}

std::int64_t MidpointMargin(StepIsa isa) {
  switch (isa) {
#if defined(GRAVITY_STEP_AVX512)
    case StepIsa::kAvx512:
      return step_paths::MidpointMarginAvx512();
#endif
#if defined(GRAVITY_STEP_AVX2)
    case StepIsa::kAvx2:
      return step_paths::MidpointMarginAvx2();
#endif
    default:
      return 0;
  }
}

void StepParticles(std::int32_t count) {
  const std::int32_t live = LiveCount(count);
  switch (Active()) {
#if defined(GRAVITY_STEP_AVX512)
    case StepIsa::kAvx512:
      StepVectorFrame(live, step_paths::StepFrameAvx512, step_paths::HelpFrameAvx512);
      return;
#endif
#if defined(GRAVITY_STEP_AVX2)
    case StepIsa::kAvx2:
      StepVectorFrame(live, step_paths::StepFrameAvx2, step_paths::HelpFrameAvx2);
      return;
#endif
    default:
      for (std::int32_t i = 0; i < live; ++i) StepParticle(i, live);
      return;
  }
}

}  // namespace simulation
