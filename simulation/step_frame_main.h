// The main thread's side of the whole-frame step (step_frame_algorithm.h)
// over a lane type V: particle by particle, the chain of fused multiply-adds
// that makes its velocity, interleaved with the vector passes that prepare
// the particles after it. Where the helper thread has published a row of
// force factors in time (step_hand_over.h), the pass reads it instead of
// dividing.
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

// What one pass over the blocks of particles next .. n-1 works on while
// particle i's chain runs (BlockPass). Filled by field name, so that no two
// of its rows can trade places unnoticed.
template <class V>
struct BlockRows {
  // Particle next: its unmoved position and mass, where its upper row goes
  // (force factors and offsets), and the helper's upper row of it, or null.
  struct Upper {
    typename V::F x;
    typename V::F y;
    typename V::D m;
    float* force;
    float* dx;
    float* dy;
    const float* helperForce;
  };
  // The moved particle p whose pull is added now, if any: its moved
  // position, gravity times its mass, and the helper's moved row of it, or
  // null.
  struct Moved {
    bool present;
    typename V::F x;
    typename V::F y;
    typename V::D gm;
    const float* helperForce;
  };
  // What particle i's chain reads: its force factors and offsets.
  struct Chain {
    const float* force;
    const float* dx;
    const float* dy;
  };
  Upper upper;
  Moved moved;
  Chain chain;
};

// The running sums of one particle's chain.
struct ChainSums {
  float x;
  float y;
};

// Which of its work a block pass does itself. A template argument, so that
// each pass carries only the branches it takes.
struct PassWork {
  bool ownUpper;  // works out particle next's upper row (else reads the helper's)
  bool moved;     // adds a moved particle's pull to the sums from next up
  bool ownMoved;  // works that pull's force factors out (else reads the helper's row)
};

// One pass over the blocks of particles next .. n-1, with particle i's chain
// (from `sums` on) interleaved. Inlined, so that the chain's sums stay in
// registers.
template <class V, PassWork kWork>
__attribute__((always_inline)) inline ChainSums BlockPass(FrameScratch& s, std::int32_t next, std::int32_t n,
                                                          const BlockRows<V>& r, ChainSums sums) {
  constexpr std::int32_t W = V::kLanes;
  for (std::int32_t b = next; b < n; b += W) {
    // Particle next's pulls from above, for its chain after this one.
    typename V::F dxU;
    typename V::F dyU;
    if constexpr (kWork.ownUpper) {
      V::StoreF(r.upper.force + b, UpperBlock<V>(s, b, r.upper.x, r.upper.y, r.upper.m, &dxU, &dyU));
    } else {
      // The helper's row is still in its core's cache; bring it over
      // now rather than on the next chain's critical path.
      __builtin_prefetch(r.upper.helperForce + b);
      dxU = V::SubF(V::LoadF(s.x + b), r.upper.x);
      dyU = V::SubF(V::LoadF(s.y + b), r.upper.y);
    }
    V::StoreF(r.upper.dx + b, dxU);
    V::StoreF(r.upper.dy + b, dyU);

    // The pull of particle p, moved, on every particle from next up.
    if constexpr (kWork.moved) {
      typename V::F dx;
      typename V::F dy;
      typename V::F f;
      if constexpr (kWork.ownMoved) {
        f = MovedBlock<V>(s, b, r.moved.x, r.moved.y, r.moved.gm, &dx, &dy);
      } else {
        dx = V::SubF(r.moved.x, V::LoadF(s.x + b));
        dy = V::SubF(r.moved.y, V::LoadF(s.y + b));
        f = V::LoadF(r.moved.helperForce + b);
      }
      V::StoreF(s.accX + b, V::FmaF(f, dx, V::LoadF(s.accX + b)));
      V::StoreF(s.accY + b, V::FmaF(f, dy, V::LoadF(s.accY + b)));
    }

    // Particle i's own chain over this block: the critical path.
    const std::int32_t left = n - b;
    if (left >= W) {
#pragma GCC unroll 16
      for (std::int32_t l = 0; l < W; ++l) {
        sums.x = __builtin_fmaf(r.chain.force[b + l], r.chain.dx[b + l], sums.x);
        sums.y = __builtin_fmaf(r.chain.force[b + l], r.chain.dy[b + l], sums.y);
      }
    } else {
      for (std::int32_t l = 0; l < left; ++l) {
        sums.x = __builtin_fmaf(r.chain.force[b + l], r.chain.dx[b + l], sums.x);
        sums.y = __builtin_fmaf(r.chain.force[b + l], r.chain.dy[b + l], sums.y);
      }
    }
  }
  return sums;
}

// The block pass for the rows there are: the one place that chooses what a
// pass works out itself and what it takes from the helper.
template <class V>
__attribute__((always_inline)) inline ChainSums RunBlockPass(FrameScratch& s, std::int32_t next, std::int32_t n,
                                                             const BlockRows<V>& r, ChainSums sums) {
  const bool ownUpper = r.upper.helperForce == nullptr;
  const bool ownMoved = r.moved.helperForce == nullptr;
  if (!r.moved.present) {
    if (ownUpper) return BlockPass<V, PassWork{.ownUpper = true, .moved = false, .ownMoved = false}>(s, next, n, r, sums);
    return BlockPass<V, PassWork{.ownUpper = false, .moved = false, .ownMoved = false}>(s, next, n, r, sums);
  }
  if (ownUpper) {
    if (ownMoved) return BlockPass<V, PassWork{.ownUpper = true, .moved = true, .ownMoved = true}>(s, next, n, r, sums);
    return BlockPass<V, PassWork{.ownUpper = true, .moved = true, .ownMoved = false}>(s, next, n, r, sums);
  }
  if (ownMoved) return BlockPass<V, PassWork{.ownUpper = false, .moved = true, .ownMoved = true}>(s, next, n, r, sums);
  return BlockPass<V, PassWork{.ownUpper = false, .moved = true, .ownMoved = false}>(s, next, n, r, sums);
}

// The main thread's side of a frame of n live particles: steps them all and
// writes the store, with the helper's rows where `side` has a hand-over.
template <class V>
void StepFrame(std::int32_t n, FrameScratch& s, const MainSide& side) {
  using F = typename V::F;
  using D = typename V::D;
  constexpr std::int32_t W = V::kLanes;
  static_assert(W <= kPadding, "blocks may reach kPadding entries past the live ones");
  if (n <= 0) return;

  HandOver* const h = side.handOver;
  const double g = gravity;
  float* fCur = s.force[0];
  float* dxCur = s.dx[0];
  float* dyCur = s.dy[0];
  float* fNext = s.force[1];
  float* dxNext = s.dx[1];
  float* dyNext = s.dy[1];
  // The factors the chain of the current particle reads: its own or the
  // helper's.
  const float* chainForce = fCur;

  // Particle 0 has nobody below it; its upper pulls are worked out up front.
  if (n > 1) {
    const F xs = V::SetF(s.x[0]);
    const F ys = V::SetF(s.y[0]);
    const D ms = V::SetD(s.m[0]);
    for (std::int32_t b = 1; b < n; b += W) {
      F dx;
      F dy;
      V::StoreF(fCur + b, UpperBlock<V>(s, b, xs, ys, ms, &dx, &dy));
      V::StoreF(dxCur + b, dx);
      V::StoreF(dyCur + b, dy);
    }
  }

  for (std::int32_t i = 0; i < n; ++i) {
    if (side.hook != nullptr) side.hook(HelperPoint::kMainStep, false, i);
    float ax = s.accX[i];
    float ay = s.accY[i];
    const std::int32_t next = i + 1;
    const float* nextForce = fNext;

    if (next < n) {
      // The moved row added now is that of particle p.
      const std::int32_t p = i - kMovedDelay;
      const float* upperHelper = h != nullptr ? Published(h->upper[next % kRing], side.frame, next) : nullptr;
      const float* movedHelper =
          h != nullptr && p >= 0 ? Published(h->moved[p % kRing], side.frame, p) : nullptr;
      if (upperHelper != nullptr) {
        nextForce = upperHelper;
        ++side.counts->upperFromHelper;
      } else {
        ++side.counts->upperOwn;
      }
      if (p >= 0) ++(movedHelper != nullptr ? side.counts->movedFromHelper : side.counts->movedOwn);

      // One pass over the blocks above i, with i's chain in it.
      const BlockRows<V> rows{
          .upper = {.x = V::SetF(s.x[next]),
                    .y = V::SetF(s.y[next]),
                    .m = V::SetD(s.m[next]),
                    .force = fNext,
                    .dx = dxNext,
                    .dy = dyNext,
                    .helperForce = upperHelper},
          .moved = {.present = p >= 0,
                    .x = V::SetF(p >= 0 ? s.movedX[p] : 0.0f),
                    .y = V::SetF(p >= 0 ? s.movedY[p] : 0.0f),
                    .gm = V::SetD(p >= 0 ? g * static_cast<double>(s.m[p]) : 0.0),
                    .helperForce = movedHelper},
          .chain = {.force = chainForce, .dx = dxCur, .dy = dyCur},
      };
      const ChainSums sums = RunBlockPass<V>(s, next, n, rows, {ax, ay});
      ax = sums.x;
      ay = sums.y;

      // The moved particles after p, up to i-1, pull on particle next one
      // by one; none of them waits for this chain.
      float nx = s.accX[next];
      float ny = s.accY[next];
      for (std::int32_t q = p + 1 < 0 ? 0 : p + 1; q < i; ++q) {
        float dx;
        float dy;
        const float f = MovedPull(s, q, next, &dx, &dy);
        nx = __builtin_fmaf(f, dx, nx);
        ny = __builtin_fmaf(f, dy, ny);
      }
      s.accX[next] = nx;
      s.accY[next] = ny;
    }

    velX[i] = ax;
    velY[i] = ay;
    const float px = s.x[i] + ax;
    const float py = s.y[i] + ay;
    posX[i] = px;
    posY[i] = py;
    s.movedX[i] = px;
    s.movedY[i] = py;
    if (next < n) {
      // Hand over: the next particle's sum takes this particle's pull now,
      // its last term from below, and its chain can start.
      float dx;
      float dy;
      const float f = MovedPull(s, i, next, &dx, &dy);
      s.accX[next] = __builtin_fmaf(f, dx, s.accX[next]);
      s.accY[next] = __builtin_fmaf(f, dy, s.accY[next]);
    }
    if (h != nullptr) ReportStepped(*h, side.frame, next);

    float* t = fCur;
    fCur = fNext;
    fNext = t;
    t = dxCur;
    dxCur = dxNext;
    dxNext = t;
    t = dyCur;
    dyCur = dyNext;
    dyNext = t;
    chainForce = nextForce;
  }
}

}  // namespace
}  // namespace simulation::step_paths
