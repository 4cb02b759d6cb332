// A copy of the whole particle store, and its fingerprint.
//
// Tests set up whatever store they need and put the old one back after;
// the benchmark starts every measured frame from the same store; the
// fingerprint lets builds for different systems, and a test, check that
// the store came out the same to the bit.
#pragma once

#include <array>
#include <cstdint>

#include "simulation/particles.h"

namespace simulation {

// The six arrays in full, the live count and the screen geometry.
struct StoreSnapshot {
  std::array<float, maxParticles> posX, posY, mass, velX, velY;
  std::array<std::int32_t, maxParticles> colorIndex;
  std::int32_t count, centreX, centreY, width, height;

  static StoreSnapshot Take();
  void Restore() const;

  // Bitwise equality, so NaN payloads and signed zeros count.
  bool operator==(const StoreSnapshot& other) const;
};

// 64-bit FNV-1a over the bytes of the six arrays in full, in the order
// posX, posY, mass, velX, velY, colorIndex. Both systems the program is
// built for are little-endian, so equal stores give equal digests on each.
std::uint64_t StoreDigest();

}  // namespace simulation
