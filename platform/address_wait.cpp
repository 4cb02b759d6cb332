/*
 * Implements the address-wait primitives with WaitOnAddress and WakeByAddress* on Windows, and
 * with std::atomic wait and notify elsewhere. Both waits reload the word with acquire ordering
 * before every sleep, so a return means the change was seen, along with the writer's earlier
 * stores.
 */
#include "platform/address_wait.h"

#if defined(_WIN32)
#include <windows.h>
#include <synchapi.h>
#endif

namespace platform {

// The Windows path hands the atomic's own address to the system as a plain 32-bit word, which
// holds only if the atomic carries no extra state or lock.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the word is waited on at its own address");

#if defined(_WIN32)

namespace {
volatile void* Address(const std::atomic<std::uint32_t>& word) {
  return const_cast<std::atomic<std::uint32_t>*>(&word);
}
}  // namespace

void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t value) {
  while (word.load(std::memory_order_acquire) == value) {
    // The system compares the word with the local copy of `value` and sleeps only while they
    // match; any wake-up loops back to the load.
    WaitOnAddress(Address(word), &value, sizeof value, INFINITE);
  }
}

void WakeOne(std::atomic<std::uint32_t>& word) { WakeByAddressSingle(const_cast<void*>(Address(word))); }

void WakeAll(std::atomic<std::uint32_t>& word) { WakeByAddressAll(const_cast<void*>(Address(word))); }

#else

void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t value) {
  while (word.load(std::memory_order_acquire) == value) word.wait(value, std::memory_order_acquire);
}

void WakeOne(std::atomic<std::uint32_t>& word) { word.notify_one(); }

void WakeAll(std::atomic<std::uint32_t>& word) { word.notify_all(); }

#endif

}  // namespace platform
