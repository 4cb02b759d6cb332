// The hand-over between the step's main thread and its helper thread: the
// ring of row slots, and both sides of the protocol over it, side by side.
// Internal to simulation/: the frame's algorithm (step_frame_algorithm.h)
// runs both sides, and step_team.cpp starts a frame.
//
// Everything shared between the two threads is read and written through the
// compiler's __atomic builtins rather than std::atomic: the vector paths may
// not instantiate standard-library templates (see step_frame_algorithm.h).
#pragma once

#include <cstdint>

#include "simulation/particles.h"
#include "simulation/step_test_hooks.h"
#include "simulation/step_threads.h"

namespace simulation::step_paths {

// Vector blocks may run this far past the last live particle; the scratch
// arrays and the rows are padded so that they never leave them.
inline constexpr std::int32_t kPadding = 16;
inline constexpr std::int32_t kScratchLength = maxParticles + kPadding;

// HOW THE HELPER HANDS OVER
//
// The frame's divisions come in rows. The upper row of particle k holds the
// force factors of the pulls on k of the particles above it, from unmoved
// positions; the moved row of particle p holds those of the pulls of p,
// moved, on the particles that are still to be stepped. A helper thread works
// out rows ahead of the main thread into a ring of slots and publishes each
// one when it is complete. The main thread looks at a row's slot once, when
// it needs the row: if the slot says "done, this frame, this row" it reads
// the factors from there, and otherwise it works the row out itself, the
// same numbers the same way. It never waits, and the helper may be slow,
// stopped or absent at any point without changing a bit of the result.
//
// A slot is reused for the row kRing further on only after the main thread
// has reported (in mainDone) the step that read it, so the helper never
// writes a slot the main thread may still read.
//
// Moved rows: the main thread adds the moved row of particle p to the sums
// of the particles above p + kMovedDelay while it steps particle
// p + kMovedDelay, which gives the helper the time of kMovedDelay - 1 steps to
// work the row out once p has moved. The pulls that the delay leaves out are
// added one by one to the next particle's sum at each step.
inline constexpr std::int32_t kRing = 8;
inline constexpr std::int32_t kMovedDelay = 3;
static_assert(kRing > kMovedDelay + 1, "a moved row's slot is reused only after its row was read");

struct alignas(64) RowSlot {
  // Tag(frame, row) once the factors are complete, anything else before.
  std::uint64_t state;
  alignas(kArrayAlignment) float force[kScratchLength];
};

struct HandOver {
  // The frame number and the number of particles the main thread has
  // stepped, Tag(frame, count): written by the main thread after each step,
  // with the moved position of the step already in the scratch store.
  alignas(64) std::uint64_t mainDone;
  alignas(64) RowSlot upper[kRing];
  RowSlot moved[kRing];
};

inline constexpr std::uint64_t Tag(std::uint32_t frame, std::int32_t value) {
  return (static_cast<std::uint64_t>(frame) << 32) | static_cast<std::uint32_t>(value);
}

// THE MAIN THREAD'S SIDE

// Before waking the helper for `frame`: nothing stepped yet.
inline void StartFrame(HandOver& h, std::uint32_t frame) {
  __atomic_store_n(&h.mainDone, Tag(frame, 0), __ATOMIC_RELAXED);
}

// The helper's factors of `row` in `slot` this frame, or null when they are
// not published (yet).
inline const float* Published(const RowSlot& slot, std::uint32_t frame, std::int32_t row) {
  return __atomic_load_n(&slot.state, __ATOMIC_ACQUIRE) == Tag(frame, row) ? slot.force : nullptr;
}

// Particles 0 .. count-1 are stepped and their moved positions stored.
inline void ReportStepped(HandOver& h, std::uint32_t frame, std::int32_t count) {
  __atomic_store_n(&h.mainDone, Tag(frame, count), __ATOMIC_RELEASE);
}

// THE HELPER'S SIDE

// How many of the frame's n particles the main thread has stepped (all n
// once it has gone on to a later frame).
inline std::int32_t SteppedSoFar(const HandOver& h, std::uint32_t frame, std::int32_t n) {
  const std::uint64_t done = __atomic_load_n(&h.mainDone, __ATOMIC_ACQUIRE);
  return (done >> 32) == frame ? static_cast<std::int32_t>(done & 0xFFFFFFFFu) : n;
}

// The factors in `slot` are complete: the main thread may take them.
inline void Publish(RowSlot& slot, std::uint32_t frame, std::int32_t row) {
  __atomic_store_n(&slot.state, Tag(frame, row), __ATOMIC_RELEASE);
}

// The main thread never finds the upper rows of particles 0 and 1 in time.
inline constexpr std::int32_t kFirstUpperRow = 2;

// With `stepped` particles stepped, the earliest moved row still worth
// working out, from `next` on: the moved row of p is read at step
// p + kMovedDelay.
inline std::int32_t NextMovedRow(std::int32_t next, std::int32_t stepped) {
  if (next < stepped - kMovedDelay + 1) next = stepped - kMovedDelay + 1;
  return next < 0 ? 0 : next;
}

// Whether the moved row of p can be worked out now and will be read: p has
// moved, and some particle after p + kMovedDelay is left to take its pulls.
inline bool MovedRowReady(std::int32_t p, std::int32_t stepped, std::int32_t n) {
  return p < stepped && p + kMovedDelay + 1 < n;
}

// With `stepped` particles stepped, the earliest upper row still worth
// working out, from `next` on: the upper row of k is read at step k - 1.
inline std::int32_t NextUpperRow(std::int32_t next, std::int32_t stepped) {
  return next < stepped + 2 ? stepped + 2 : next;
}

// Whether the upper row of k may be written now: its slot's last row has
// been read (step k - kRing is done), and k has particles above it.
inline bool UpperRowFree(std::int32_t k, std::int32_t stepped, std::int32_t n) {
  return k <= stepped + kRing - 1 && k + 1 < n;
}

// Whether the upper row of k comes too late: the main thread has started
// the step that reads it.
inline bool UpperRowLate(std::int32_t k, std::int32_t stepped) { return stepped >= k - 1; }

// A frame with the helper, as far as the main thread sees it: the hand-over
// to read from, this frame's number, and the counts to add to.
struct MainSide {
  HandOver* handOver;  // null: no helper this frame
  std::uint32_t frame;
  StepRowCounts* counts;
  HelperHook hook;     // null but in tests
};

}  // namespace simulation::step_paths
