// The force factors of the whole-frame step (step_frame_algorithm.h) over a
// lane type V: one moved particle's pull on another, and the pulls of a
// block of kLanes particles at once. Both threads of a frame work their
// factors out with these, to the reference's roundings: dx, dy as float
// differences; distSq from exact double squares summed once in double and
// rounded to float; force as (g*m_other)*m_self over distSq*m_self, divided
// in double and rounded to float.
//
// The lane type V: kLanes float lanes (F) widened to as many double lanes
// (D), with LoadF/StoreF and LoadD (unaligned), SetF/SetD (broadcast), SubF
// (a - b, rounded once), FmaF/FmaD (a * b + c, rounded once), ToD/ToF (exact
// widening, rounding to nearest), MulD and DivD.
//
// Internal linkage and nothing from the standard library, as everywhere in
// the frame's algorithm (see step_frame_algorithm.h).
#pragma once

#include <cstdint>

#include "simulation/particles.h"
#include "simulation/step_particles_paths.h"

namespace simulation::step_paths {
namespace {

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

// The force factors num / den: the double quotient, rounded to float.
template <class V>
inline typename V::F Quotient(typename V::D num, typename V::D den) {
  return V::ToF(V::DivD(num, den));
}

// Force factor from the offsets as doubles, the numerator and the stepped
// particle's own mass: the reference's distSq and quotient, lane by lane.
template <class V>
inline typename V::F ForceFactor(typename V::D dx, typename V::D dy, typename V::D num, typename V::D massSelf) {
  // dx*dx is exact in a double, so the fused form rounds the sum once, as
  // the reference's separate double products and sum do.
  const typename V::F distSq = V::ToF(V::FmaD(dx, dx, V::MulD(dy, dy)));
  const typename V::D den = V::MulD(V::ToD(distSq), massSelf);
  return Quotient<V>(num, den);
}

// Force factors of the pulls on particle k of the unmoved particles in the
// block at b.
template <class V>
inline typename V::F UpperBlock(const FrameScratch& s, std::int32_t b, typename V::F xk, typename V::F yk,
                                typename V::D mk, typename V::F* dx, typename V::F* dy) {
  *dx = V::SubF(V::LoadF(s.x + b), xk);
  *dy = V::SubF(V::LoadF(s.y + b), yk);
  const typename V::D num = V::MulD(V::MulD(V::SetD(gravity), V::ToD(V::LoadF(s.m + b))), mk);
  return ForceFactor<V>(V::ToD(*dx), V::ToD(*dy), num, mk);
}

// Force factors of the pulls of a moved particle (px, py, gravity times its
// mass gm) on the particles in the block at b.
template <class V>
inline typename V::F MovedBlock(const FrameScratch& s, std::int32_t b, typename V::F px, typename V::F py,
                                typename V::D gm, typename V::F* dx, typename V::F* dy) {
  *dx = V::SubF(px, V::LoadF(s.x + b));
  *dy = V::SubF(py, V::LoadF(s.y + b));
  const typename V::D mk = V::ToD(V::LoadF(s.m + b));
  return ForceFactor<V>(V::ToD(*dx), V::ToD(*dy), V::MulD(gm, mk), mk);
}

// The force factors num[k] / den[k] for k < count, a vector at a time as the
// frame divides, the last one filled up with tame lanes: what the tests hold
// against the plain division (StepForceFactors in step_test_hooks.h).
template <class V>
void ForceFactors(const double* num, const double* den, float* out, std::int32_t count) {
  constexpr std::int32_t W = V::kLanes;
  std::int32_t k = 0;
  for (; k + W <= count; k += W) V::StoreF(out + k, Quotient<V>(V::LoadD(num + k), V::LoadD(den + k)));
  if (k < count) {
    double n[W];
    double d[W];
    float f[W];
    for (std::int32_t l = 0; l < W; ++l) {
      n[l] = k + l < count ? num[k + l] : 1.0;
      d[l] = k + l < count ? den[k + l] : 1.0;
    }
    V::StoreF(f, Quotient<V>(V::LoadD(n), V::LoadD(d)));
    for (std::int32_t l = 0; k + l < count; ++l) out[k + l] = f[l];
  }
}

}  // namespace
}  // namespace simulation::step_paths
