// The force-factor pass of the vector paths against the plain division, bit
// for bit, on quotients built to sit where the reciprocal route could round
// differently: within a few double ulps of a float rounding midpoint, on one,
// at the subnormal and overflow edges of the floats, and with zero,
// subnormal, infinite and NaN parts. The route's check must send each such
// lane to the divider; the lanes are counted through a test hook.

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/random.h"
#include "simulation/step_isa.h"
#include "simulation/step_test_hooks.h"

namespace {

using namespace simulation;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where a lane must go: to the divider, to the reciprocal route, or where
// either may be right.
enum class Route { kDivider, kReciprocal, kEither };

struct Input {
  double num;
  double den;
  Route route;
  std::string what;
};

float Divided(double num, double den) { return static_cast<float>(num / den); }

// The double `steps` ulps from a finite nonzero t, towards +inf for positive
// steps (not across zero): the bits of doubles of one sign count up with
// their magnitude.
double Ulps(double t, std::int64_t steps) {
  return std::bit_cast<double>(std::bit_cast<std::int64_t>(t) + (t < 0 ? -steps : steps));
}

// The midpoint between f and the next float up, as a double (exact).
double MidpointAbove(float f) {
  return (static_cast<double>(f) + static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity()))) /
         2;
}

// A numerator whose quotient by den rounds to the double t, found among the
// doubles next to t * den; false when none does.
bool NumeratorFor(double t, double den, double* num) {
  const double start = t * den;
  if (start == 0 || !std::isfinite(start)) return false;
  for (std::int64_t step = 0; step <= 8; ++step) {
    for (double candidate : {Ulps(start, step), Ulps(start, -step)}) {
      if (candidate / den == t) {
        *num = candidate;
        return true;
      }
    }
  }
  return false;
}

// Denominators of the size a frame divides by (squared distances times a
// mass), and a power of two, for which the route's estimate is exact.
const double kDenominators[] = {1.0, 3.0, 0.7000000000000001, 2500.0 * 2000.0, 1234.5678 * 7.25, 1.37e-9,
                                6.02e9};

// Quotients within 1, 2 and 3 ulps of a float midpoint, on both sides, and on
// it; and `far` ulps off it, where the route must be taken.
void AddNearMidpoint(std::vector<Input>* inputs, double midpoint, bool normal, std::int64_t far,
                     const char* name) {
  for (double den : kDenominators) {
    for (std::int64_t k : {-3, -2, -1, 0, 1, 2, 3}) {
      double num;
      if (!NumeratorFor(Ulps(midpoint, k), den, &num)) continue;
      char what[120];
      std::snprintf(what, sizeof what, "%s %+" PRId64 " ulps, den %.17g", name, k, den);
      inputs->push_back({num, den, Route::kDivider, what});
    }
    if (!normal) continue;
    for (std::int64_t k : {-far, far}) {
      double num;
      if (!NumeratorFor(Ulps(midpoint, k), den, &num)) continue;
      char what[120];
      std::snprintf(what, sizeof what, "%s %+" PRId64 " ulps, den %.17g", name, k, den);
      inputs->push_back({num, den, Route::kReciprocal, what});
    }
  }
}

std::vector<Input> Inputs(std::int64_t margin) {
  // Off the midpoint by the margin, the route's error bound and more.
  const std::int64_t far = 2 * margin + 16;
  std::vector<Input> inputs;
  const float kMinNormal = std::numeric_limits<float>::min();
  const float kMaxFloat = std::numeric_limits<float>::max();
  const float kMinSubnormal = std::numeric_limits<float>::denorm_min();
  AddNearMidpoint(&inputs, MidpointAbove(1.0f), true, far, "above 1");
  AddNearMidpoint(&inputs, MidpointAbove(std::nextafter(1.0f, 2.0f)), true, far, "above 1 + 2^-23");
  AddNearMidpoint(&inputs, MidpointAbove(0.0079999994f), true, far, "above 0.0079999994");
  AddNearMidpoint(&inputs, MidpointAbove(-1.2345678e-3f), true, far, "above -1.2345678e-3");
  AddNearMidpoint(&inputs, MidpointAbove(3.0e5f), true, far, "above 3e5");
  AddNearMidpoint(&inputs, MidpointAbove(kMinNormal), true, far, "above the least normal");
  AddNearMidpoint(&inputs, MidpointAbove(std::nextafter(kMinNormal, 0.0f)), false, far,
                  "below the least normal");
  AddNearMidpoint(&inputs, MidpointAbove(3 * kMinSubnormal), false, far, "among the subnormals");
  AddNearMidpoint(&inputs, MidpointAbove(kMaxFloat), false, far, "above the greatest float");
  AddNearMidpoint(&inputs, MidpointAbove(std::nextafter(kMaxFloat, 0.0f)), false, far,
                  "below the greatest float");

  // The subnormal boundary itself, and quotients that overflow the floats.
  for (std::int64_t k : {-2, -1, 0, 1, 2}) {
    for (double den : kDenominators) {
      double num;
      if (NumeratorFor(Ulps(kMinNormal, k), den, &num)) {
        inputs.push_back({num, den, Route::kEither, "the least normal " + std::to_string(k) + " ulps"});
      }
    }
  }
  inputs.push_back({std::ldexp(1.5, 127), 1.0, Route::kDivider, "1.5 * 2^127"});
  inputs.push_back({std::ldexp(1.0, 129), 3.0, Route::kDivider, "2^129 / 3"});
  inputs.push_back({std::ldexp(1.0, 300), 3.0, Route::kDivider, "beyond the floats"});
  inputs.push_back({std::ldexp(1.0, -300), 3.0, Route::kDivider, "below the floats"});

  // Zero, subnormal, infinite and NaN numerators and denominators, and
  // denominators beyond the estimate's range.
  const double kSpecial[] = {0.0, -0.0, 4.9e-324, -1e-310, kInf, -kInf, kNaN};
  for (double special : kSpecial) {
    char what[80];
    std::snprintf(what, sizeof what, "numerator %g", special);
    inputs.push_back({special, 1.5, Route::kDivider, what});
    std::snprintf(what, sizeof what, "denominator %g", special);
    inputs.push_back({0.04, special, Route::kDivider, what});
    for (double other : kSpecial) {
      std::snprintf(what, sizeof what, "%g / %g", special, other);
      inputs.push_back({special, other, Route::kDivider, what});
    }
  }
  inputs.push_back({std::ldexp(1.5, 70), std::ldexp(1.0, 70), Route::kDivider, "denominator 2^70"});
  inputs.push_back({std::ldexp(1.5, -70), std::ldexp(1.0, -70), Route::kDivider, "denominator 2^-70"});
  return inputs;
}

std::string Bits(float f) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g (0x%08" PRIx32 ")", static_cast<double>(f), std::bit_cast<std::uint32_t>(f));
  return text;
}

const std::uint32_t kPatterns[] = {kAllDivider, kAlternateRoutes, kAllReciprocal, 0x11};

TEST(ForceFactorTest, EveryRouteGivesTheDivisionsFloat) {
  for (StepIsa isa : StepIsasForTests()) {
    const std::vector<Input> inputs = Inputs(MidpointMargin(isa));
    std::vector<double> num;
    std::vector<double> den;
    for (const Input& in : inputs) {
      num.push_back(in.num);
      den.push_back(in.den);
    }
    for (std::uint32_t pattern : kPatterns) {
      SCOPED_TRACE(std::string(StepIsaName(isa)) + ", pattern " + std::to_string(pattern));
      // All at once, so routes alternate over neighbouring lanes, and each
      // alone, at the start of a vector of tame lanes.
      std::vector<float> all(inputs.size());
      ASSERT_TRUE(StepForceFactors(isa, pattern, num.data(), den.data(), all.data(),
                                   static_cast<std::int32_t>(inputs.size())));
      for (std::size_t k = 0; k < inputs.size(); ++k) {
        float alone;
        ASSERT_TRUE(StepForceFactors(isa, pattern, &num[k], &den[k], &alone, 1));
        const float want = Divided(num[k], den[k]);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(all[k]), std::bit_cast<std::uint32_t>(want))
            << inputs[k].what << ": want " << Bits(want) << ", got " << Bits(all[k]);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(alone), std::bit_cast<std::uint32_t>(want))
            << inputs[k].what << " alone: want " << Bits(want) << ", got " << Bits(alone);
      }
    }
  }
}

TEST(ForceFactorTest, CheckSendsTheDoubtfulLanesToTheDivider) {
  for (StepIsa isa : StepIsasForTests()) {
    if (isa == StepIsa::kScalar) continue;
    SCOPED_TRACE(StepIsaName(isa));
    std::int32_t divider = 0;
    std::int32_t reciprocal = 0;
    for (const Input& in : Inputs(MidpointMargin(isa))) {
      const std::int64_t before = OffRouteLanesSoFar();
      float f;
      ASSERT_TRUE(StepForceFactors(isa, kAllReciprocal, &in.num, &in.den, &f, 1));
      const std::int64_t sent = OffRouteLanesSoFar() - before;
      if (in.route == Route::kDivider) {
        EXPECT_EQ(sent, 1) << in.what;
        ++divider;
      } else if (in.route == Route::kReciprocal) {
        EXPECT_EQ(sent, 0) << in.what;
        ++reciprocal;
      }
    }
    // The table holds what it is built to hold: each midpoint with most of
    // its denominators.
    EXPECT_GT(divider, 400);
    EXPECT_GT(reciprocal, 60);
  }
}

// Quotients spread over the margin around float midpoints and over the
// range of a frame's force factors, many more than a table holds.
TEST(ForceFactorTest, RandomQuotientsNearMidpointsMatchTheDivision) {
  platform::UnitGenerator unit;
  constexpr std::int32_t kCount = 1 << 16;
  for (StepIsa isa : StepIsasForTests()) {
    SCOPED_TRACE(StepIsaName(isa));
    const std::int64_t spread = 3 * MidpointMargin(isa) + 64;
    std::vector<double> num(kCount);
    std::vector<double> den(kCount);
    for (std::int32_t k = 0; k < kCount; ++k) {
      const float f = static_cast<float>(std::ldexp(1.0 + unit(), static_cast<int>(unit() * 80) - 60));
      const auto offset = static_cast<std::int64_t>((unit() * 2 - 1) * static_cast<double>(spread));
      den[k] = std::ldexp(1.0 + unit(), static_cast<int>(unit() * 60) - 20);
      const double t = Ulps(MidpointAbove(f), offset);
      num[k] = t * den[k];
    }
    std::vector<float> out(kCount);
    for (std::uint32_t pattern : {kAlternateRoutes, kAllReciprocal}) {
      ASSERT_TRUE(StepForceFactors(isa, pattern, num.data(), den.data(), out.data(), kCount));
      std::int32_t wrong = 0;
      for (std::int32_t k = 0; k < kCount && wrong < 5; ++k) {
        const float want = Divided(num[k], den[k]);
        if (std::bit_cast<std::uint32_t>(out[k]) != std::bit_cast<std::uint32_t>(want)) {
          ADD_FAILURE() << "pattern " << pattern << ": " << num[k] << " / " << den[k] << ": want " << Bits(want)
                        << ", got " << Bits(out[k]);
          ++wrong;
        }
      }
    }
  }
}

}  // namespace
