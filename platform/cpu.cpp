/*
 * Counts the processors in the process's affinity mask and lowers the calling thread to idle
 * scheduling, per platform.
 */
#include "platform/cpu.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#endif

namespace platform {

std::int32_t AvailableCpuCount() {
#if defined(_WIN32)
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  std::int32_t count = 0;
  // Each step clears the lowest set bit, so the count is the number of allowed CPUs; a mask of
  // 0b1011 takes three steps.
  for (; process != 0; process &= process - 1) ++count;
  return count > 0 ? count : 1;
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
#endif
}

bool BecomeBackgroundThread() {
#if defined(_WIN32)
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE) != 0;
#else
  sigset_t all;
  sigfillset(&all);
  // With every signal blocked here, signals sent to the process go to threads that do not block
  // them.
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  sched_param param{};
  // SCHED_IDLE accepts only priority 0.
  param.sched_priority = 0;
  return pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0;
#endif
}

}  // namespace platform
