// The helper thread's side of the whole-frame step (step_frame_algorithm.h)
// over a lane type V: rows of force factors worked out ahead of the main
// thread and published for it (step_hand_over.h).
//
// Internal linkage and nothing from the standard library, as everywhere in
// the frame's algorithm (see step_frame_algorithm.h).
#pragma once

#include <cstdint>

#include "simulation/particles.h"
#include "simulation/step_force_factors.h"
#include "simulation/step_hand_over.h"
#include "simulation/step_particles_paths.h"
#include "simulation/step_test_hooks.h"

namespace simulation::step_paths {
namespace {

// A pause in a spin-wait loop, where the processor has one.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The helper's side of a frame: rows of force factors for the main thread,
// worked out ahead of it as far as the ring allows, each published when
// complete. Returns when the main thread has stepped every particle, or when
// the hook says stop.
template <class V>
void HelpFrame(std::int32_t n, const FrameScratch& s, HandOver& h, std::uint32_t frame, HelperHook hook) {
  using F = typename V::F;
  constexpr std::int32_t W = V::kLanes;
  constexpr std::int32_t kChunk = 64 * W;  // blocks of an upper row between looks at the moved rows
  std::int32_t nextUpper = kFirstUpperRow;
  std::int32_t nextMoved = 0;

  auto stepped = [&]() -> std::int32_t { return SteppedSoFar(h, frame, n); };
  auto at = [&](HelperPoint point, bool upper, std::int32_t row) {
    return hook == nullptr || hook(point, upper, row);
  };

  // The moved row of particle p is useful from the moment p has moved until
  // the main thread starts step p + kMovedDelay; works out the next one due.
  // Returns false to stop.
  auto movedRows = [&]() -> bool {
    for (;;) {
      const std::int32_t d = stepped();
      nextMoved = NextMovedRow(nextMoved, d);
      const std::int32_t p = nextMoved;
      if (!MovedRowReady(p, d, n)) return true;
      RowSlot& slot = h.moved[p % kRing];
      if (!at(HelperPoint::kBeforeRow, false, p)) return false;
      const typename V::F px = V::SetF(s.movedX[p]);
      const typename V::F py = V::SetF(s.movedY[p]);
      const typename V::D gm = V::SetD(static_cast<double>(gravity) * s.m[p]);
      for (std::int32_t b = p + kMovedDelay + 1; b < n; b += W) {
        F dx;
        F dy;
        V::StoreF(slot.force + b, MovedBlock<V>(s, b, px, py, gm, &dx, &dy));
      }
      if (!at(HelperPoint::kBeforePublish, false, p)) return false;
      Publish(slot, frame, p);
      if (!at(HelperPoint::kPublished, false, p)) return false;
      ++nextMoved;
    }
  };

  for (;;) {
    if (!movedRows()) return;
    const std::int32_t d = stepped();
    if (d >= n) return;
    // The upper row of particle k is useful until the main thread starts
    // step k - 1, and its slot is free once step k - kRing is done.
    nextUpper = NextUpperRow(nextUpper, d);
    const std::int32_t k = nextUpper;
    if (!UpperRowFree(k, d, n)) {
      SpinPause();
      continue;
    }
    RowSlot& slot = h.upper[k % kRing];
    if (!at(HelperPoint::kBeforeRow, true, k)) return;
    const F xk = V::SetF(s.x[k]);
    const F yk = V::SetF(s.y[k]);
    const typename V::D mk = V::SetD(s.m[k]);
    bool late = false;
    for (std::int32_t c = k + 1; c < n && !late; c += kChunk) {
      const std::int32_t end = c + kChunk < n ? c + kChunk : n;
      for (std::int32_t b = c; b < end; b += W) {
        F dx;
        F dy;
        V::StoreF(slot.force + b, UpperBlock<V>(s, b, xk, yk, mk, &dx, &dy));
      }
      if (!movedRows()) return;
      late = UpperRowLate(k, stepped());
    }
    if (!late) {
      if (!at(HelperPoint::kBeforePublish, true, k)) return;
      Publish(slot, frame, k);
      if (!at(HelperPoint::kPublished, true, k)) return;
    }
    ++nextUpper;
  }
}

}  // namespace
}  // namespace simulation::step_paths
