/*
 * Draws uniform doubles from a default-seeded std::mt19937_64 and scales them into a range at
 * extended precision.
 */
#include "platform/random.h"

#include <cstdint>

namespace platform {

double UnitGenerator::operator()() {
  // Keeps the top 53 bits; the largest result is (2^53 - 1) * 2^-53, just below 1.
  const std::uint64_t bits = engine_() >> 11;
  return static_cast<double>(bits) * 0x1p-53;
}

double RandomUnit() {
  static UnitGenerator generator;  // deliberately never reseeded
  return generator();
}

long double RandomRange(double low, double high, const UnitSource& unit) {
  const long double u = unit();
  if (high > low) {
    return static_cast<long double>(low) + u * (static_cast<long double>(high) - low);
  }
  // With the bounds reversed or equal, high is the base; equal bounds return that value exactly.
  return static_cast<long double>(high) + u * (static_cast<long double>(low) - high);
}

}  // namespace platform
