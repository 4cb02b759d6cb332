// The whole-frame gravity step, written once over a lane type V and
// instantiated by each path with its own: step_particles_vector.cpp for AVX2
// and for AVX-512 (intrinsics, compiled once per instruction set), and
// step_particles_array.cpp for plain C++ arrays of four lanes, which runs
// anywhere and is there for the tests (its entry points are reached only
// through step_test_hooks.h). Everything here has internal linkage, so that
// each path's copy is compiled for its own instruction set and none can be
// picked by the linker for another.
//
// HOW THE FRAME IS ORDERED
//
// The frame must give the store that StepParticle(0), ..., StepParticle(n-1)
// give, bit for bit. Particle i's velocity is a running float sum, rounded
// after every pull, in the order j = 0, 1, ..., i-1, i+1, ..., n-1. The pulls
// of the particles below i use their moved positions, those above i the
// unmoved ones. That leaves one chain of dependent fused multiply-adds that
// nothing can shorten: particle i can take in the pull of i-1 only once i-1
// has moved, and then the pulls above it one after another. Everything else
// is done beside that chain:
//
//  - The pulls on particle i+1 of the particles above it use unmoved
//    positions only, so they are worked out (force factor and offset, with
//    the double division) in vector registers while particle i's chain runs,
//    and stored for i+1's chain to read.
//  - Once particle p has moved, its pull is the next term of every later
//    particle's sum. Each later particle keeps its sum in accX/accY, and one
//    vector pass adds p's pull to all of them while the chain of particle
//    p + kMovedDelay runs (the delay gives a helper thread time to work the
//    pass's divisions out, see step_hand_over.h). By the time particle
//    i's turn comes its sum already holds the pulls of 0 .. i-1-kMovedDelay;
//    those of the particles after them are added one by one during the
//    chain of i-1, the pull of i-1 itself on the spot, and then comes the
//    chain over the particles above i.
//
// Both vector passes run over the same particle range as the chain, so one
// loop over blocks of that range interleaves them with the chain's scalar
// FMAs, and the processor overlaps the independent vector work with the
// chain's latency. All terms use the reference's roundings in the reference's
// order (dx, dy as float differences; distSq from exact double squares summed
// once in double and rounded to float; force as (g*m_other)*m_self over
// distSq*m_self in double, rounded to float; the sums by fused multiply-add),
// so every stored value is the reference's to the last bit, NaN included.
//
// What slows the chain is vector work that competes with its FMAs for issue
// (measured on Zen 5: float additions and subtractions, and divisions, cost
// a frame a few per cent; multiplies and FMAs, conversions, loads and stores
// cost nothing measurable). So the traits form the offsets a - b as the fused
// 1 * a - b: the same single rounding, NaN and signed zero as a subtraction,
// issued on the multiply pipes.
//
// Where the processor's divider, not the chain, is the limit (Intel cores
// divide doubles at two cycles a lane, so a frame's N(N-1) divisions take as
// long as its chain), two things take the load off it. Part of the force
// factors are worked out on the FMA units instead, from a reciprocal
// estimate, to the same floats (THE FORCE FACTOR BY TWO ROUTES below); on
// Zen 5, where the divider keeps up, every vector stays on the divider. And
// a helper thread works out rows of force factors ahead and hands them over
// (HelpFrame below, step_hand_over.h); the main thread then only forms
// the offsets and runs the fused multiply-adds.
//
// Nothing from the standard library is used here, not even std::min: an
// inline template instantiated by a vector path would be compiled for its
// instruction set and could be picked by the linker for callers elsewhere.
#pragma once

#include <cstdint>

#include "simulation/particles.h"
#include "simulation/step_particles_paths.h"

namespace simulation::step_paths {
namespace {

// The tests of the reciprocal route (QuotientByReciprocal) on the bits of
// doubles. A double's bits shifted left by one start with its eleven
// exponent bits, without the sign, so a range of magnitudes from one power
// of two to another is a range of those: "low" is the bottom of it and
// "span" its width, as such shifted bits.
inline constexpr std::int64_t kDenLow = std::int64_t{1023 - 63} << 53;       // |den| >= 2^-63
inline constexpr std::int64_t kDenSpan = std::int64_t{63 + 65} << 53;        // |den| < 2^65
inline constexpr std::int64_t kQuotientLow = std::int64_t{1023 - 126} << 53;  // |q| >= 2^-126
inline constexpr std::int64_t kQuotientSpan = std::int64_t{126 + 127} << 53;  // |q| < 2^127
// Rounding a normal double to float drops the low 29 of its 52 fraction
// bits; they read 2^28 exactly at a float rounding midpoint.
inline constexpr std::int64_t kDiscarded = (std::int64_t{1} << 29) - 1;
inline constexpr std::int64_t kMidpoint = std::int64_t{1} << 28;

// The lane type V: kLanes float lanes (F) widened to as many double lanes
// (D), with LoadF/StoreF (unaligned), SetF/SetD (broadcast), SubF (a - b,
// rounded once), FmaF/FmaD (a * b + c, rounded once), FnmaD (c - a * b,
// rounded once), ToD/ToF (exact widening, rounding to nearest), MulD, DivD
// and LoadD, and what the reciprocal route of the force factor needs: an
// estimate Reciprocal(d) of 1/d with a stated error bound, kMidpointMargin
// proven from it, and OffRoute (QuotientByReciprocal).

// A pause in a spin-wait loop, where the processor has one.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The pull of the moved particle q on particle k of the scratch store: the
// force factor, with the offsets returned in *dx, *dy.
inline float MovedPull(const FrameScratch& s, std::int32_t q, std::int32_t k, float* dx, float* dy) {
  *dx = s.movedX[q] - s.x[k];
  *dy = s.movedY[q] - s.y[k];
  const float distSq = static_cast<float>(static_cast<double>(*dx) * *dx + static_cast<double>(*dy) * *dy);
  const double mk = s.m[k];
  const double gmq = static_cast<double>(gravity) * s.m[q];
  return static_cast<float>((gmq * mk) / (static_cast<double>(distSq) * mk));
}

// THE FORCE FACTOR BY TWO ROUTES
//
// The stored force factor is the double quotient num / den rounded to float.
// Each vector of quotients takes one of two routes, which give the same
// floats: the divider (vdivpd), or a reciprocal estimate refined on the FMA
// units. The divider and the FMA units work side by side, so a core whose
// divider is slow gets through a row sooner when the vectors take turns
// (Share below; which share each processor uses is chosen in
// step_share.cpp).
//
// The reciprocal route, with u = 2^-53 and every operation rounded once:
//   r0 = estimate of 1/den,  |r0 den - 1| <= e0
//   r1 = r0 + r0 (1 - den r0)                  (one Newton step)
//   y0 = num r1
//   y1 = y0 + r1 (num - den y0)                (one residual correction)
// Let q = num / den exactly. Then |r1 den - 1| <= e1 = e0^2 + 2u (the
// square, and the roundings of the two fused steps), y0 = q (1 + E2) with
// |E2| <= e2 = e1 + u + e1 u, and the residual num - den y0 = -num E2, so
// that y1 = (q (1 - E2 (E1 + D3 + E1 D3)) + r1 h)(1 + D4) with |E1| <= e1,
// |D3|, |D4| <= u, and h the absolute error of a residual that falls into the
// subnormals (at most 2^-1075). Relative to q the error before the last
// rounding is at most rho = e2 (e1 + u + e1 u), plus |r1 h| / |q| <= 2^-800
// for the quotients the tests below accept; |q| < 2^53 ulp(q).
// With the last rounding, and ulp(q) <= 2 ulp(y1):
//  - AVX-512: vrcp14pd, e0 = 2^-14: rho < 2^-55.9, under 0.14 ulp(q); y1 is
//    within 0.14 ulp(q) + 0.5 ulp(y1) <= 0.8 ulp(y1) of q.
//  - AVX2: rcpps on den rounded to float, e0 = 1.5 * 2^-12 + 2^-23 <
//    2^-11.4: rho < 2^-45.6, under 170 ulp(q); y1 is within 341 ulp(y1).
//  - Plain arrays: the float division 1 / den rounded to float, each
//    rounding within 2^-24, e0 = 2^-23 / (1 - 2^-24) < 2^-22.99: rho <
//    2^-91.9, under 2^-38 ulp(q); y1 is within 0.51 ulp(y1).
// The division's float is that of y1 unless a float rounding midpoint m (a
// double) lies between y1 and the double quotient, or the double quotient
// is m itself, or the float rounding leaves the normal floats. So a lane
// takes the route only when
//  1. 2^-63 <= |den| < 2^65: the estimate is as good as said (on AVX2 and
//     the plain arrays, den and 1/den are normal floats) and nothing below overflows; zero,
//     subnormal, infinite and NaN denominators fail here;
//  2. 2^-126 <= |y1| < 2^127: float results that are subnormal, zero or
//     near the overflow fail here, and so do the lanes whose numerator is
//     zero or subnormal or where y0 falls below the normal doubles (y1 is
//     then 0 or far below 2^-126), and those whose numerator is infinite or
//     NaN or where y0 overflows (y1 is NaN);
//  3. y1 is more than kMidpointMargin ulp(y1) from every float midpoint: its
//     low 29 bits are more than the margin from 2^28 (the midpoints of the
//     binades next to it are 2^27 ulps away). With a margin at least two
//     ulps above the bound, q lies more than 2 ulp(y1) >= ulp(q) from m, on
//     y1's side, so the double quotient too is on that side and not m
//     itself, and both round to the same float. (Below 2^-126 the floats
//     lie 2^-149 apart as they do just above, so the same holds for a q
//     just under 2^-126.)
// Every other lane of the vector makes the whole vector take the divider.
// For the lanes of a frame that happens about once in 2^25 (AVX-512) or
// 2^18 (AVX2) lanes, and for every lane of non-finite or degenerate states.

// Which route each vector of quotients takes: the bits of an 8-bit pattern
// in turn, a set bit for the reciprocal route. A frame whose pattern is 0
// runs on Share<false>, which compiles to the divider alone, so that a
// processor which keeps to the divider pays nothing for the other route.
template <bool kMixed>
struct Share {
  std::uint32_t pattern;
  bool NextByReciprocal() {
    if constexpr (!kMixed) {
      return false;
    } else {
      const std::uint32_t bit = pattern & 1u;
      pattern = (pattern >> 1) | (bit << 7);
      return bit != 0;
    }
  }
};

// num / den rounded to double by the reciprocal route (see above).
template <class V>
inline typename V::D QuotientByReciprocal(typename V::D num, typename V::D den) {
  const typename V::D r0 = V::Reciprocal(den);
  const typename V::D r1 = V::FmaD(r0, V::FnmaD(den, r0, V::SetD(1.0)), r0);
  const typename V::D y0 = V::MulD(num, r1);
  return V::FmaD(V::FnmaD(den, y0, num), r1, y0);
}

// The force factors num / den, rounded to double and then to float, by the
// route the share gives this vector.
template <class V, class S>
inline typename V::F Quotient(typename V::D num, typename V::D den, S& share) {
  if (share.NextByReciprocal()) {
    const typename V::D q = QuotientByReciprocal<V>(num, den);
    const std::uint32_t off = V::OffRoute(den, q);
    if (__builtin_expect(off == 0, 1)) return V::ToF(q);
    __atomic_fetch_add(&offRouteLanes, __builtin_popcount(off), __ATOMIC_RELAXED);
  }
  return V::ToF(V::DivD(num, den));
}

// Force factor from the offsets as doubles, the numerator and the stepped
// particle's own mass: the reference's distSq and quotient, lane by lane.
template <class V, class S>
inline typename V::F ForceFactor(typename V::D dx, typename V::D dy, typename V::D num,
                                 typename V::D massSelf, S& share) {
  // dx*dx is exact in a double, so the fused form rounds the sum once, as
  // the reference's separate double products and sum do.
  const typename V::F distSq = V::ToF(V::FmaD(dx, dx, V::MulD(dy, dy)));
  const typename V::D den = V::MulD(V::ToD(distSq), massSelf);
  return Quotient<V, S>(num, den, share);
}

// Force factors of the pulls on particle k of the unmoved particles in the
// block at b.
template <class V, class S>
inline typename V::F UpperBlock(const FrameScratch& s, std::int32_t b, typename V::F xk, typename V::F yk,
                                typename V::D mk, typename V::F* dx, typename V::F* dy, S& share) {
  *dx = V::SubF(V::LoadF(s.x + b), xk);
  *dy = V::SubF(V::LoadF(s.y + b), yk);
  const typename V::D num = V::MulD(V::MulD(V::SetD(gravity), V::ToD(V::LoadF(s.m + b))), mk);
  return ForceFactor<V, S>(V::ToD(*dx), V::ToD(*dy), num, mk, share);
}

// Force factors of the pulls of a moved particle (px, py, gravity times its
// mass gm) on the particles in the block at b.
template <class V, class S>
inline typename V::F MovedBlock(const FrameScratch& s, std::int32_t b, typename V::F px, typename V::F py,
                                typename V::D gm, typename V::F* dx, typename V::F* dy, S& share) {
  *dx = V::SubF(px, V::LoadF(s.x + b));
  *dy = V::SubF(py, V::LoadF(s.y + b));
  const typename V::D mk = V::ToD(V::LoadF(s.m + b));
  return ForceFactor<V, S>(V::ToD(*dx), V::ToD(*dy), V::MulD(gm, mk), mk, share);
}

// What one pass over the blocks of particles next .. n-1 works on while
// particle i's chain runs (BlockPass).
template <class V>
struct BlockRows {
  // Particle next: its position and mass, where its upper row goes (force
  // factors and offsets), and the helper's upper row of it, or null.
  typename V::F xs;
  typename V::F ys;
  typename V::D ms;
  float* force;
  float* dx;
  float* dy;
  const float* helperUpper;
  // The moved particle p whose pull is added now: its moved position,
  // gravity times its mass, and the helper's moved row of it, or null.
  typename V::F px;
  typename V::F py;
  typename V::D gmp;
  const float* helperMoved;
  // What particle i's chain reads: its force factors and offsets.
  const float* chainForce;
  const float* chainDx;
  const float* chainDy;
};

// The running sums of one particle's chain.
struct ChainSums {
  float x;
  float y;
};

// One pass over the blocks of particles next .. n-1, with particle i's chain
// (from `sums` on) interleaved. kOwnUpper: this thread works out particle
// next's upper force factors (else it fetches the helper's row); kMoved: a
// moved row is added to the sums of the particles from next up; kOwnMoved:
// this thread works that row out (else it reads the helper's). Inlined, so
// that the chain's sums stay in registers.
template <class V, class S, bool kOwnUpper, bool kMoved, bool kOwnMoved>
__attribute__((always_inline)) inline ChainSums BlockPass(FrameScratch& s, std::int32_t next, std::int32_t n,
                                                          const BlockRows<V>& r, S& share, ChainSums sums) {
  constexpr std::int32_t W = V::kLanes;
  for (std::int32_t b = next; b < n; b += W) {
    // Particle next's pulls from above, for its chain after this one.
    typename V::F dxU;
    typename V::F dyU;
    if constexpr (kOwnUpper) {
      V::StoreF(r.force + b, UpperBlock<V, S>(s, b, r.xs, r.ys, r.ms, &dxU, &dyU, share));
    } else {
      // The helper's row is still in its core's cache; bring it over
      // now rather than on the next chain's critical path.
      __builtin_prefetch(r.helperUpper + b);
      dxU = V::SubF(V::LoadF(s.x + b), r.xs);
      dyU = V::SubF(V::LoadF(s.y + b), r.ys);
    }
    V::StoreF(r.dx + b, dxU);
    V::StoreF(r.dy + b, dyU);

    // The pull of particle p, moved, on every particle from next up.
    if constexpr (kMoved) {
      typename V::F dx;
      typename V::F dy;
      typename V::F f;
      if constexpr (kOwnMoved) {
        f = MovedBlock<V, S>(s, b, r.px, r.py, r.gmp, &dx, &dy, share);
      } else {
        dx = V::SubF(r.px, V::LoadF(s.x + b));
        dy = V::SubF(r.py, V::LoadF(s.y + b));
        f = V::LoadF(r.helperMoved + b);
      }
      V::StoreF(s.accX + b, V::FmaF(f, dx, V::LoadF(s.accX + b)));
      V::StoreF(s.accY + b, V::FmaF(f, dy, V::LoadF(s.accY + b)));
    }

    // Particle i's own chain over this block: the critical path.
    const std::int32_t left = n - b;
    if (left >= W) {
#pragma GCC unroll 16
      for (std::int32_t l = 0; l < W; ++l) {
        sums.x = __builtin_fmaf(r.chainForce[b + l], r.chainDx[b + l], sums.x);
        sums.y = __builtin_fmaf(r.chainForce[b + l], r.chainDy[b + l], sums.y);
      }
    } else {
      for (std::int32_t l = 0; l < left; ++l) {
        sums.x = __builtin_fmaf(r.chainForce[b + l], r.chainDx[b + l], sums.x);
        sums.y = __builtin_fmaf(r.chainForce[b + l], r.chainDy[b + l], sums.y);
      }
    }
  }
  return sums;
}

// BlockPass for the moved row there is (`moved`), and whoever has it.
template <class V, class S, bool kOwnUpper>
__attribute__((always_inline)) inline ChainSums BlockPassOfRows(FrameScratch& s, std::int32_t next, std::int32_t n,
                                                                const BlockRows<V>& r, bool moved, S& share,
                                                                ChainSums sums) {
  if (!moved) return BlockPass<V, S, kOwnUpper, false, true>(s, next, n, r, share, sums);
  if (r.helperMoved == nullptr) return BlockPass<V, S, kOwnUpper, true, true>(s, next, n, r, share, sums);
  return BlockPass<V, S, kOwnUpper, true, false>(s, next, n, r, share, sums);
}

template <class V, class S>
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
  S share{s.reciprocalPattern};

  // Particle 0 has nobody below it; its upper pulls are worked out up front.
  if (n > 1) {
    const F xs = V::SetF(s.x[0]);
    const F ys = V::SetF(s.y[0]);
    const D ms = V::SetD(s.m[0]);
    for (std::int32_t b = 1; b < n; b += W) {
      F dx;
      F dy;
      V::StoreF(fCur + b, UpperBlock<V, S>(s, b, xs, ys, ms, &dx, &dy, share));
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

      const F xs = V::SetF(s.x[next]);
      const F ys = V::SetF(s.y[next]);
      const D ms = V::SetD(s.m[next]);
      const F px = V::SetF(p >= 0 ? s.movedX[p] : 0.0f);
      const F py = V::SetF(p >= 0 ? s.movedY[p] : 0.0f);
      const D gmp = V::SetD(p >= 0 ? g * static_cast<double>(s.m[p]) : 0.0);

      // One pass over the blocks above i; the flags say which factors this
      // thread works out itself and whether there is a moved row to add.
      const BlockRows<V> rows{xs, ys, ms, fNext, dxNext, dyNext, upperHelper,
                              px, py, gmp, movedHelper, chainForce, dxCur, dyCur};
      const ChainSums sums = upperHelper == nullptr
                                 ? BlockPassOfRows<V, S, true>(s, next, n, rows, p >= 0, share, {ax, ay})
                                 : BlockPassOfRows<V, S, false>(s, next, n, rows, p >= 0, share, {ax, ay});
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

// The helper's side of a frame: rows of force factors for the main thread,
// worked out ahead of it as far as the ring allows, each published when
// complete. Returns when the main thread has stepped every particle, or when
// the hook says stop.
template <class V, class S>
void HelpFrame(std::int32_t n, const FrameScratch& s, HandOver& h, std::uint32_t frame, HelperHook hook) {
  using F = typename V::F;
  constexpr std::int32_t W = V::kLanes;
  constexpr std::int32_t kChunk = 64 * W;  // blocks of an upper row between looks at the moved rows
  std::int32_t nextUpper = kFirstUpperRow;
  std::int32_t nextMoved = 0;
  S share{s.reciprocalPattern};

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
        V::StoreF(slot.force + b, MovedBlock<V, S>(s, b, px, py, gm, &dx, &dy, share));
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
        V::StoreF(slot.force + b, UpperBlock<V, S>(s, b, xk, yk, mk, &dx, &dy, share));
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

// A frame, and the helper's side of it, on the divider alone where the
// pattern says so, and on both routes otherwise.
template <class V>
void StepFrameSharing(std::int32_t n, FrameScratch& s, const MainSide& side) {
  if (s.reciprocalPattern == 0) {
    StepFrame<V, Share<false>>(n, s, side);
  } else {
    StepFrame<V, Share<true>>(n, s, side);
  }
}

template <class V>
void HelpFrameSharing(std::int32_t n, const FrameScratch& s, HandOver& h, std::uint32_t frame, HelperHook hook) {
  if (s.reciprocalPattern == 0) {
    HelpFrame<V, Share<false>>(n, s, h, frame, hook);
  } else {
    HelpFrame<V, Share<true>>(n, s, h, frame, hook);
  }
}

// The force factors num[k] / den[k] for k < count by the pattern's routes.
template <class V>
void ForceFactors(const double* num, const double* den, float* out, std::int32_t count, std::uint32_t pattern) {
  constexpr std::int32_t W = V::kLanes;
  Share<true> share{pattern};
  std::int32_t k = 0;
  for (; k + W <= count; k += W) {
    V::StoreF(out + k, Quotient<V, Share<true>>(V::LoadD(num + k), V::LoadD(den + k), share));
  }
  if (k < count) {
    double n[W];
    double d[W];
    float f[W];
    for (std::int32_t l = 0; l < W; ++l) {
      n[l] = k + l < count ? num[k + l] : 1.0;
      d[l] = k + l < count ? den[k + l] : 1.0;
    }
    V::StoreF(f, Quotient<V, Share<true>>(V::LoadD(n), V::LoadD(d), share));
    for (std::int32_t l = 0; k + l < count; ++l) out[k + l] = f[l];
  }
}

// The entry points of the path on lanes V.
template <class V>
constexpr VectorPath PathOf() {
  return {&StepFrameSharing<V>, &HelpFrameSharing<V>, &ForceFactors<V>, V::kMidpointMargin};
}

}  // namespace
}  // namespace simulation::step_paths
