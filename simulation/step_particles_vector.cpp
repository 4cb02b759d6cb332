// The AVX2 and AVX-512 paths of the whole-frame gravity step
// (step_frame_algorithm.h). This file is compiled twice, once for AVX2 with
// FMA (four float lanes widened to four double lanes) and once for AVX-512
// F/DQ/VL/BW with FMA (eight lanes); each build defines the lane type and the
// entry points of its own instruction set, which StepParticles calls only
// where the processor has it.
//
// Nothing from the standard library is used here, not even std::min: an
// inline template instantiated in this file would be compiled for its
// instruction set and could be picked by the linker for callers elsewhere.

#include <immintrin.h>

#include <cstdint>

#include "simulation/step_frame_algorithm.h"
#include "simulation/step_particles_paths.h"

namespace simulation::step_paths {
namespace {

// The lane type V (step_force_factors.h) of the instruction set this build
// is compiled for.
#if defined(__AVX512F__)
struct Lanes {
  static constexpr std::int32_t kLanes = 8;
  using F = __m256;
  using D = __m512d;
  static F LoadF(const float* p) { return _mm256_loadu_ps(p); }
  static void StoreF(float* p, F v) { _mm256_storeu_ps(p, v); }
  static F SetF(float v) { return _mm256_set1_ps(v); }
  static D SetD(double v) { return _mm512_set1_pd(v); }
  // a - b on the multiply pipes (see step_frame_algorithm.h).
  static F SubF(F a, F b) { return _mm256_fmsub_ps(_mm256_set1_ps(1.0f), a, b); }
  static F FmaF(F a, F b, F c) { return _mm256_fmadd_ps(a, b, c); }
  // The all-lanes masked forms: GCC 12's plain ones start from an
  // "undefined" register and trip -Wmaybe-uninitialized.
  static D ToD(F v) { return _mm512_maskz_cvtps_pd(0xFF, v); }
  static F ToF(D v) { return _mm512_maskz_cvtpd_ps(0xFF, v); }
  static D MulD(D a, D b) { return _mm512_mul_pd(a, b); }
  static D FmaD(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
  static D DivD(D a, D b) { return _mm512_div_pd(a, b); }
  static D LoadD(const double* p) { return _mm512_loadu_pd(p); }
};
#elif defined(__AVX2__)
struct Lanes {
  static constexpr std::int32_t kLanes = 4;
  using F = __m128;
  using D = __m256d;
  static F LoadF(const float* p) { return _mm_loadu_ps(p); }
  static void StoreF(float* p, F v) { _mm_storeu_ps(p, v); }
  static F SetF(float v) { return _mm_set1_ps(v); }
  static D SetD(double v) { return _mm256_set1_pd(v); }
  // a - b on the multiply pipes (see step_frame_algorithm.h).
  static F SubF(F a, F b) { return _mm_fmsub_ps(_mm_set1_ps(1.0f), a, b); }
  static F FmaF(F a, F b, F c) { return _mm_fmadd_ps(a, b, c); }
  static D ToD(F v) { return _mm256_cvtps_pd(v); }
  static F ToF(D v) { return _mm256_cvtpd_ps(v); }
  static D MulD(D a, D b) { return _mm256_mul_pd(a, b); }
  static D FmaD(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
  static D DivD(D a, D b) { return _mm256_div_pd(a, b); }
  static D LoadD(const double* p) { return _mm256_loadu_pd(p); }
};
#else
#error "compile this file with -mavx2 -mfma or with -mavx512f -mavx512dq -mavx512vl -mavx512bw -mfma"
#endif

}  // namespace

#if defined(__AVX512F__)
constinit const VectorPath kAvx512Path = PathOf<Lanes>();
#else
constinit const VectorPath kAvx2Path = PathOf<Lanes>();
#endif

}  // namespace simulation::step_paths
