/*
 * Runs the helper thread's loop: Wake stores the frame's arguments, clears idle_ and bumps
 * requests_, then starts the thread or wakes it. Run sleeps on requests_, runs help_ once per new
 * request, then sets idle_ and wakes any Wait. The destructor sets stop_ and bumps requests_ so
 * the sleeping loop returns.
 */
#include "simulation/step_helper.h"

#include "platform/address_wait.h"
#include "platform/cpu.h"

namespace simulation::step_paths {

StepHelper::~StepHelper() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  // Changing requests_ is what ends WaitWhileEqual in Run; stop_ alone would not.
  requests_.fetch_add(1, std::memory_order_release);
  platform::WakeOne(requests_);
  thread_.join();
}

void StepHelper::Wake(std::uint32_t frame, std::int32_t live, HelpFrameFn help, HelperHook hook) {
  frame_ = frame;
  live_ = live;
  help_ = help;
  hook_ = hook;
  // Cleared before the request is published, so Idle() reads false from here until help_ has
  // finished.
  idle_.store(0, std::memory_order_relaxed);
  requests_.fetch_add(1, std::memory_order_release);
  if (!thread_.joinable()) {
    thread_ = std::thread([this] { Run(); });
  } else {
    platform::WakeOne(requests_);
  }
}

void StepHelper::Wait() const {
  platform::WaitWhileEqual(idle_, 0);
}

void StepHelper::Run() {
  platform::BecomeBackgroundThread();
  std::uint32_t seen = 0;
  for (;;) {
    platform::WaitWhileEqual(requests_, seen);
    const std::uint32_t request = requests_.load(std::memory_order_acquire);
    if (stop_.load(std::memory_order_acquire)) return;
    // A wake with no new request goes back to sleep.
    if (request == seen) continue;
    seen = request;
    help_(live_, scratch_, handOver_, frame_, hook_);
    // The release lets a thread that sees Idle() also see every write help_ made.
    idle_.store(1, std::memory_order_release);
    platform::WakeAll(idle_);
  }
}

}  // namespace simulation::step_paths
