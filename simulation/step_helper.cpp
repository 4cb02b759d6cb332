#include "simulation/step_helper.h"

#include "platform/cpu.h"

namespace simulation::step_paths {

StepHelper::~StepHelper() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  requests_.fetch_add(1, std::memory_order_release);
  requests_.notify_one();
  thread_.join();
}

void StepHelper::Wake(std::uint32_t frame, std::int32_t live, HelpFrameFn help, HelperHook hook) {
  frame_ = frame;
  live_ = live;
  help_ = help;
  hook_ = hook;
  idle_.store(false, std::memory_order_relaxed);
  requests_.fetch_add(1, std::memory_order_release);
  if (!thread_.joinable()) {
    thread_ = std::thread([this] { Run(); });
  } else {
    requests_.notify_one();
  }
}

void StepHelper::Wait() const {
  while (!idle_.load(std::memory_order_acquire)) idle_.wait(false, std::memory_order_acquire);
}

void StepHelper::Run() {
  platform::BecomeBackgroundThread();
  std::uint32_t seen = 0;
  for (;;) {
    requests_.wait(seen, std::memory_order_acquire);
    const std::uint32_t request = requests_.load(std::memory_order_acquire);
    if (stop_.load(std::memory_order_acquire)) return;
    if (request == seen) continue;
    seen = request;
    help_(live_, scratch_, handOver_, frame_, hook_);
    idle_.store(true, std::memory_order_release);
    idle_.notify_all();
  }
}

}  // namespace simulation::step_paths
