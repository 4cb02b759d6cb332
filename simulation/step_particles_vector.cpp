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

// The lane type V (step_frame_algorithm.h) of the instruction set this build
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
  static D FnmaD(D a, D b, D c) { return _mm512_fnmadd_pd(a, b, c); }
  static D DivD(D a, D b) { return _mm512_div_pd(a, b); }
  static D LoadD(const double* p) { return _mm512_loadu_pd(p); }

  // An estimate of 1/d within a relative error of 2^-14 for every finite
  // nonzero d whose reciprocal is a normal double.
  static D Reciprocal(D d) { return _mm512_maskz_rcp14_pd(0xFF, d); }
  // The reciprocal route's quotient is within one double ulp of the exact
  // one (see QuotientByReciprocal): eight leave ample room.
  static constexpr std::int64_t kMidpointMargin = 8;
  // Lanes (bit l for lane l) where the reciprocal route may not give the
  // division's float; see QuotientByReciprocal for the three tests.
  static std::uint32_t OffRoute(D den, D q) {
    const __m512i d2 = _mm512_maskz_slli_epi64(0xFF, _mm512_castpd_si512(den), 1);
    const __m512i q1 = _mm512_castpd_si512(q);
    const __m512i q2 = _mm512_maskz_slli_epi64(0xFF, q1, 1);
    __mmask8 on = _mm512_cmplt_epu64_mask(_mm512_sub_epi64(d2, _mm512_set1_epi64(kDenLow)),
                                          _mm512_set1_epi64(kDenSpan));
    on = _mm512_mask_cmplt_epu64_mask(on, _mm512_sub_epi64(q2, _mm512_set1_epi64(kQuotientLow)),
                                      _mm512_set1_epi64(kQuotientSpan));
    const __m512i mid = _mm512_and_si512(_mm512_add_epi64(q1, _mm512_set1_epi64(kMidpointMargin - kMidpoint)),
                                         _mm512_set1_epi64(kDiscarded));
    on = _mm512_mask_cmpgt_epu64_mask(on, mid, _mm512_set1_epi64(2 * kMidpointMargin));
    return static_cast<std::uint32_t>(~on) & 0xFFu;
  }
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
  static D FnmaD(D a, D b, D c) { return _mm256_fnmadd_pd(a, b, c); }
  static D DivD(D a, D b) { return _mm256_div_pd(a, b); }
  static D LoadD(const double* p) { return _mm256_loadu_pd(p); }

  // An estimate of 1/d within a relative error of 1.5 * 2^-12 + 2^-23
  // (rcpps's bound, and the rounding of d to float) for every d whose
  // magnitude lies in [2^-63, 2^65), as the route's first test requires.
  static D Reciprocal(D d) { return _mm256_cvtps_pd(_mm_rcp_ps(_mm256_cvtpd_ps(d))); }
  // The reciprocal route's quotient is within 400 double ulps of the exact
  // one (see QuotientByReciprocal).
  static constexpr std::int64_t kMidpointMargin = 1024;
  // Lanes (bit l for lane l) where the reciprocal route may not give the
  // division's float; see QuotientByReciprocal for the three tests. AVX2
  // compares 64-bit integers as signed only: adding 2^63 turns the unsigned
  // x - low < span into the signed x + (2^63 - low) < span - 2^63.
  static std::uint32_t OffRoute(D den, D q) {
    const __m256i d2 = _mm256_slli_epi64(_mm256_castpd_si256(den), 1);
    const __m256i q1 = _mm256_castpd_si256(q);
    const __m256i q2 = _mm256_slli_epi64(q1, 1);
    const __m256i dOn = _mm256_cmpgt_epi64(_mm256_set1_epi64x(Biased(kDenSpan)),
                                           _mm256_add_epi64(d2, _mm256_set1_epi64x(Biased(-kDenLow))));
    const __m256i qOn = _mm256_cmpgt_epi64(_mm256_set1_epi64x(Biased(kQuotientSpan)),
                                           _mm256_add_epi64(q2, _mm256_set1_epi64x(Biased(-kQuotientLow))));
    const __m256i mid = _mm256_and_si256(_mm256_add_epi64(q1, _mm256_set1_epi64x(kMidpointMargin - kMidpoint)),
                                         _mm256_set1_epi64x(kDiscarded));
    const __m256i midOn = _mm256_cmpgt_epi64(mid, _mm256_set1_epi64x(2 * kMidpointMargin));
    const __m256i on = _mm256_and_si256(_mm256_and_si256(dOn, qOn), midOn);
    return static_cast<std::uint32_t>(~_mm256_movemask_pd(_mm256_castsi256_pd(on))) & 0xFu;
  }
  static constexpr std::int64_t Biased(std::int64_t v) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) + (std::uint64_t{1} << 63));
  }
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
