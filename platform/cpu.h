// What the process may use of the processor, and how a background thread
// steps aside for everything else.
#pragma once

#include <cstdint>

namespace platform {

// Number of processors this process may run on: the CPUs of its affinity
// mask (Linux sched_getaffinity, Windows GetProcessAffinityMask), at least 1.
std::int32_t AvailableCpuCount();

// Called by a thread on itself: it runs only on processor time that nothing
// else of normal priority wants (Linux SCHED_IDLE, Windows
// THREAD_PRIORITY_IDLE), and on Linux it never runs the process's signal
// handlers, which stay with the main thread. Returns false when the system
// refused the priority; the thread then runs at normal priority.
bool BecomeBackgroundThread();

}  // namespace platform
