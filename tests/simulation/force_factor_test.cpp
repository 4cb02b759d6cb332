// The division of the force factors on every path against the plain
// division, bit for bit: each path divides a vector of doubles at a time and
// rounds the quotients to float with its own instructions. The quotients are
// built to sit where a rounding could go astray: within a few double ulps of
// a float rounding midpoint and on one, at the subnormal and overflow edges
// of the floats, and with zero, subnormal, infinite and NaN parts.

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "simulation/step_isa.h"
#include "simulation/step_test_hooks.h"

namespace {

using namespace simulation;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Input {
  double num;
  double den;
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
// mass), and 1.
const double kDenominators[] = {1.0, 3.0, 0.7000000000000001, 2500.0 * 2000.0, 1234.5678 * 7.25, 1.37e-9,
                                6.02e9};

// Quotients within 1, 2 and 3 ulps of a float midpoint, on both sides, and
// on it.
void AddNearMidpoint(std::vector<Input>* inputs, double midpoint, const char* name) {
  for (double den : kDenominators) {
    for (std::int64_t k : {-3, -2, -1, 0, 1, 2, 3}) {
      double num;
      if (!NumeratorFor(Ulps(midpoint, k), den, &num)) continue;
      char what[120];
      std::snprintf(what, sizeof what, "%s %+" PRId64 " ulps, den %.17g", name, k, den);
      inputs->push_back({num, den, what});
    }
  }
}

std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  const float kMinNormal = std::numeric_limits<float>::min();
  const float kMaxFloat = std::numeric_limits<float>::max();
  const float kMinSubnormal = std::numeric_limits<float>::denorm_min();
  AddNearMidpoint(&inputs, MidpointAbove(1.0f), "above 1");
  AddNearMidpoint(&inputs, MidpointAbove(std::nextafter(1.0f, 2.0f)), "above 1 + 2^-23");
  AddNearMidpoint(&inputs, MidpointAbove(0.0079999994f), "above 0.0079999994");
  AddNearMidpoint(&inputs, MidpointAbove(-1.2345678e-3f), "above -1.2345678e-3");
  AddNearMidpoint(&inputs, MidpointAbove(3.0e5f), "above 3e5");
  AddNearMidpoint(&inputs, MidpointAbove(kMinNormal), "above the least normal");
  AddNearMidpoint(&inputs, MidpointAbove(std::nextafter(kMinNormal, 0.0f)), "below the least normal");
  AddNearMidpoint(&inputs, MidpointAbove(3 * kMinSubnormal), "among the subnormals");
  AddNearMidpoint(&inputs, MidpointAbove(kMaxFloat), "above the greatest float");
  AddNearMidpoint(&inputs, MidpointAbove(std::nextafter(kMaxFloat, 0.0f)), "below the greatest float");

  // The subnormal boundary itself, and quotients that overflow the floats.
  for (std::int64_t k : {-2, -1, 0, 1, 2}) {
    for (double den : kDenominators) {
      double num;
      if (NumeratorFor(Ulps(kMinNormal, k), den, &num)) {
        inputs.push_back({num, den, "the least normal " + std::to_string(k) + " ulps"});
      }
    }
  }
  inputs.push_back({std::ldexp(1.5, 127), 1.0, "1.5 * 2^127"});
  inputs.push_back({std::ldexp(1.0, 129), 3.0, "2^129 / 3"});
  inputs.push_back({std::ldexp(1.0, 300), 3.0, "beyond the floats"});
  inputs.push_back({std::ldexp(1.0, -300), 3.0, "below the floats"});

  // Zero, subnormal, infinite and NaN numerators and denominators, and
  // parts far outside the floats.
  const double kSpecial[] = {0.0, -0.0, 4.9e-324, -1e-310, kInf, -kInf, kNaN};
  for (double special : kSpecial) {
    char what[80];
    std::snprintf(what, sizeof what, "numerator %g", special);
    inputs.push_back({special, 1.5, what});
    std::snprintf(what, sizeof what, "denominator %g", special);
    inputs.push_back({0.04, special, what});
    for (double other : kSpecial) {
      std::snprintf(what, sizeof what, "%g / %g", special, other);
      inputs.push_back({special, other, what});
    }
  }
  inputs.push_back({std::ldexp(1.5, 70), std::ldexp(1.0, 70), "denominator 2^70"});
  inputs.push_back({std::ldexp(1.5, -70), std::ldexp(1.0, -70), "denominator 2^-70"});
  return inputs;
}

std::string Bits(float f) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g (0x%08" PRIx32 ")", static_cast<double>(f), std::bit_cast<std::uint32_t>(f));
  return text;
}

TEST(ForceFactorTest, EveryPathGivesTheDivisionsFloat) {
  const std::vector<Input> inputs = Inputs();
  // The table holds what it is built to hold: each midpoint with most of
  // its denominators.
  ASSERT_GT(inputs.size(), 400u);
  std::vector<double> num;
  std::vector<double> den;
  for (const Input& in : inputs) {
    num.push_back(in.num);
    den.push_back(in.den);
  }
  for (StepIsa isa : StepIsasForTests()) {
    SCOPED_TRACE(StepIsaName(isa));
    // All at once, neighbours in one vector, and each alone, at the start of
    // a vector of tame lanes.
    std::vector<float> all(inputs.size());
    ASSERT_TRUE(StepForceFactors(isa, num.data(), den.data(), all.data(), static_cast<std::int32_t>(inputs.size())));
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      float alone;
      ASSERT_TRUE(StepForceFactors(isa, &num[k], &den[k], &alone, 1));
      const float want = Divided(num[k], den[k]);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(all[k]), std::bit_cast<std::uint32_t>(want))
          << inputs[k].what << ": want " << Bits(want) << ", got " << Bits(all[k]);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(alone), std::bit_cast<std::uint32_t>(want))
          << inputs[k].what << " alone: want " << Bits(want) << ", got " << Bits(alone);
    }
  }
}

}  // namespace
