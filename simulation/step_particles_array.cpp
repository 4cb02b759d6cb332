// The whole-frame gravity step (step_frame_algorithm.h) on plain C++ arrays
// of four lanes, compiled for no particular instruction set: the vector
// paths' algorithm, their hand-over with the helper thread and both routes
// of the force factor, on every processor. It is there for the tests, which
// choose it through step_test_hooks.h; the program never does.
//
// Each operation is a loop doing, lane by lane, exactly the scalar operation
// the vector instruction does, rounded the same way, so the array path gives
// the store the vector paths give, bit for bit.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "simulation/step_frame_algorithm.h"
#include "simulation/step_particles_paths.h"

namespace simulation::step_paths {
namespace {

struct ArrayLanes {
  static constexpr std::int32_t kLanes = 4;
  using F = std::array<float, kLanes>;
  using D = std::array<double, kLanes>;

  // Applies `op` lane by lane.
  template <class R, class Op, class... A>
  static R Each(Op op, const A&... a) {
    R r;
    for (std::int32_t l = 0; l < kLanes; ++l) r[l] = op(a[l]...);
    return r;
  }

  static F LoadF(const float* p) {
    F v;
    std::memcpy(v.data(), p, sizeof v);
    return v;
  }
  static void StoreF(float* p, F v) { std::memcpy(p, v.data(), sizeof v); }
  static D LoadD(const double* p) {
    D v;
    std::memcpy(v.data(), p, sizeof v);
    return v;
  }
  static F SetF(float v) { return {v, v, v, v}; }
  static D SetD(double v) { return {v, v, v, v}; }
  static F SubF(F a, F b) {
    return Each<F>([](float x, float y) { return x - y; }, a, b);
  }
  static F FmaF(F a, F b, F c) {
    return Each<F>([](float x, float y, float z) { return std::fma(x, y, z); }, a, b, c);
  }
  static D ToD(F v) {
    return Each<D>([](float x) { return static_cast<double>(x); }, v);
  }
  static F ToF(D v) {
    return Each<F>([](double x) { return static_cast<float>(x); }, v);
  }
  static D MulD(D a, D b) {
    return Each<D>([](double x, double y) { return x * y; }, a, b);
  }
  static D FmaD(D a, D b, D c) {
    return Each<D>([](double x, double y, double z) { return std::fma(x, y, z); }, a, b, c);
  }
  static D FnmaD(D a, D b, D c) {
    return Each<D>([](double x, double y, double z) { return std::fma(-x, y, z); }, a, b, c);
  }
  static D DivD(D a, D b) {
    return Each<D>([](double x, double y) { return x / y; }, a, b);
  }

  // An estimate of 1/d within a relative error of 2^-23 / (1 - 2^-24)
  // (d rounded to float, and the float division) for every d whose
  // magnitude lies in [2^-63, 2^65), as the route's first test requires.
  static D Reciprocal(D d) {
    return Each<D>([](double x) { return static_cast<double>(1.0f / static_cast<float>(x)); }, d);
  }
  // The reciprocal route's quotient is within one double ulp of the exact
  // one (see QuotientByReciprocal): eight leave ample room.
  static constexpr std::int64_t kMidpointMargin = 8;
  // Lanes (bit l for lane l) where the reciprocal route may not give the
  // division's float; the three tests of QuotientByReciprocal on the bits,
  // as the vector paths make them.
  static std::uint32_t OffRoute(D den, D q) {
    std::uint32_t off = 0;
    for (std::int32_t l = 0; l < kLanes; ++l) {
      std::uint64_t d1;
      std::uint64_t q1;
      std::memcpy(&d1, &den[l], sizeof d1);
      std::memcpy(&q1, &q[l], sizeof q1);
      const bool on = (d1 << 1) - static_cast<std::uint64_t>(kDenLow) < static_cast<std::uint64_t>(kDenSpan) &&
                      (q1 << 1) - static_cast<std::uint64_t>(kQuotientLow) <
                          static_cast<std::uint64_t>(kQuotientSpan) &&
                      ((q1 + static_cast<std::uint64_t>(kMidpointMargin - kMidpoint)) &
                       static_cast<std::uint64_t>(kDiscarded)) > static_cast<std::uint64_t>(2 * kMidpointMargin);
      if (!on) off |= 1u << l;
    }
    return off;
  }
};

}  // namespace

constinit const VectorPath kArrayPath = PathOf<ArrayLanes>();

}  // namespace simulation::step_paths
