// The step's thread team: the main thread, the helper thread and what they
// share, and the settings of how many threads a frame runs on.
//
// The scratch store comes twice: the helper reads the first during the
// frames it is woken for, and a frame that finds it not yet idle from the
// last one runs on the second, without it, rather than wait.

#include "simulation/step_team.h"

#include <atomic>

#include "platform/cpu.h"
#include "simulation/particles.h"
#include "simulation/step_helper.h"
#include "simulation/step_isa.h"
#include "simulation/step_test_hooks.h"
#include "simulation/step_threads.h"

namespace simulation {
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

std::int32_t& HelperMinCount() {
  static std::int32_t count = kDefaultStepHelperMinCount;
  return count;
}

// The frame's inputs, and tame values in the lanes past the last particle
// that vector blocks compute and throw away.
void FillScratch(std::int32_t n, step_paths::FrameScratch& s) {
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

}  // namespace

void step_paths::StepVectorFrame(std::int32_t live, StepFrameFn step, HelpFrameFn help) {
  Team& team = TheTeam();
  const HelperHook hook = team.hook.load(std::memory_order_acquire);
  step_paths::MainSide side{nullptr, 0, &team.counts, hook};
  const bool idle = team.helper.Idle();
  step_paths::FrameScratch& scratch = team.scratch[idle ? 0 : 1];
  FillScratch(live, scratch);
  if (idle && Threads() == 2 && live >= HelperMinCount()) {
    side.handOver = &team.handOver;
    side.frame = ++team.frame;
    step_paths::StartFrame(team.handOver, side.frame);
    team.helper.Wake(side.frame, live, help, hook);
  }
  step(live, scratch, side);
}

std::int32_t DefaultStepThreads() { return platform::AvailableCpuCount() >= 2 ? 2 : 1; }

std::int32_t StepThreads() { return ActiveStepIsa() == StepIsa::kScalar ? 1 : Threads(); }

bool SetStepThreads(std::int32_t threads) {
  if (threads != 1 && threads != 2) return false;
  Threads() = threads;
  return true;
}

void SetStepHelperMinCount(std::int32_t count) { HelperMinCount() = count; }

StepRowCounts StepRowCountsSoFar() { return TheTeam().counts; }

void SetStepHelperHook(HelperHook hook) { TheTeam().hook.store(hook, std::memory_order_release); }

void WaitForStepHelper() { TheTeam().helper.Wait(); }

}  // namespace simulation
