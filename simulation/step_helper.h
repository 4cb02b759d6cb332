// The helper thread of StepParticles: started on first use, asleep between
// frames, woken for a frame, and stopped and joined when the process ends.
// Internal to simulation/.
//
// The main thread never blocks here: waking the helper is a store and a
// futex wake, and whether the helper is idle is a load. A mutex would let a
// helper that the system has put aside (it runs at the lowest priority) hold
// up the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "simulation/step_particles_paths.h"

namespace simulation::step_paths {

class StepHelper {
 public:
  // The helper reads `scratch` and writes `handOver` only during frames it
  // is woken for.
  StepHelper(const FrameScratch& scratch, HandOver& handOver) : scratch_(scratch), handOver_(handOver) {}
  ~StepHelper();
  StepHelper(const StepHelper&) = delete;
  StepHelper& operator=(const StepHelper&) = delete;

  // True when the helper is asleep or not started: it touches nothing
  // shared until woken again.
  bool Idle() const { return idle_.load(std::memory_order_acquire) != 0; }

  // Starts the helper's work on `frame` (starting the thread on first use).
  // The scratch store must hold the frame's inputs and handOver.mainDone
  // Tag(frame, 0). Call only when Idle().
  void Wake(std::uint32_t frame, std::int32_t live, HelpFrameFn help, HelperHook hook);

  // Blocks until Idle().
  void Wait() const;

 private:
  void Run();

  const FrameScratch& scratch_;
  HandOver& handOver_;
  // Written by the main thread only while the helper is idle, read by the
  // helper once woken.
  std::uint32_t frame_ = 0;
  std::int32_t live_ = 0;
  HelpFrameFn help_ = nullptr;
  HelperHook hook_ = nullptr;
  std::atomic<std::uint32_t> requests_{0};  // one more for every wake
  std::atomic<std::uint32_t> idle_{1};  // 1 when idle: a word to sleep on
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace simulation::step_paths
