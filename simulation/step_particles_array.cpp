// The whole-frame gravity step (step_frame_algorithm.h) on plain C++ arrays
// of four lanes, compiled for no particular instruction set: the vector
// paths' algorithm, their hand-over with the helper thread and their
// division of the force factors, on every processor. It is there for the
// tests, which choose it through step_test_hooks.h; the program never does.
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
  static D DivD(D a, D b) {
    return Each<D>([](double x, double y) { return x / y; }, a, b);
  }
};

}  // namespace

constinit const VectorPath kArrayPath = PathOf<ArrayLanes>();

}  // namespace simulation::step_paths
