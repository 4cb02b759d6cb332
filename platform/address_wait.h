// Sleeping until a 32-bit word changes, and waking its sleepers, without a
// lock that a descheduled thread could hold: Linux futexes (through
// std::atomic's wait), Windows WaitOnAddress.
//
// std::atomic's own wait is not used on Windows: the MinGW-w64 C++ library
// of GCC 12 builds it from a mutex and condition variable and can lose a
// wake-up there, leaving the sleeper asleep for good.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Returns once `word` no longer holds `value` (it may also return early, so
// callers check again in a loop).
void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t value);

// Wakes the threads sleeping on `word`. Never blocks.
void WakeOne(std::atomic<std::uint32_t>& word);
void WakeAll(std::atomic<std::uint32_t>& word);

}  // namespace platform
