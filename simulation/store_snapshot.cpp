/*
 * Copies the six particle arrays in full, with the live count, the centre and the screen size,
 * into a value and back, compares two such values byte for byte, and hashes the six global arrays
 * with 64-bit FNV-1a. Take and Restore move the same fields in opposite directions, so a Restore
 * after a Take leaves the store as it was. StoreDigest reads the globals directly rather than a
 * snapshot, and covers every slot up to maxParticles, not only the live ones.
 */
#include "simulation/store_snapshot.h"

#include <cstddef>
#include <cstring>

namespace simulation {
namespace {

// One running hash across calls to Add, so the order in which arrays are added changes the value;
// Value can be read at any time without resetting it.
class Fnv1a64 {
 public:
  // Taking the array by reference keeps N, so sizeof array is the whole array's bytes; a decayed
  // pointer would give only the pointer's size.
  template <typename T, std::size_t N>
  void Add(const T (&array)[N]) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(array);
    for (std::size_t i = 0; i < sizeof array; ++i) {
      // XOR the byte in, then multiply by the 64-bit FNV prime; unsigned arithmetic wraps modulo
      // 2^64.
      hash_ = (hash_ ^ bytes[i]) * 0x100000001b3u;
    }
  }
  std::uint64_t Value() const { return hash_; }

 private:
  // The 64-bit FNV-1a offset basis, which is what Value returns if nothing is added.
  std::uint64_t hash_ = 0xcbf29ce484222325u;
};

}  // namespace

StoreSnapshot StoreSnapshot::Take() {
  StoreSnapshot s;
  // Copies every slot up to maxParticles, so the slots past the live count are kept and put back
  // as well.
  std::memcpy(s.posX.data(), simulation::posX, sizeof simulation::posX);
  std::memcpy(s.posY.data(), simulation::posY, sizeof simulation::posY);
  std::memcpy(s.mass.data(), simulation::mass, sizeof simulation::mass);
  std::memcpy(s.velX.data(), simulation::velX, sizeof simulation::velX);
  std::memcpy(s.velY.data(), simulation::velY, sizeof simulation::velY);
  std::memcpy(s.colorIndex.data(), simulation::colorIndex, sizeof simulation::colorIndex);
  s.count = particleCount;
  s.centreX = simulation::centreX;
  s.centreY = simulation::centreY;
  s.width = screenWidth;
  s.height = screenHeight;
  return s;
}

void StoreSnapshot::Restore() const {
  std::memcpy(simulation::posX, posX.data(), sizeof simulation::posX);
  std::memcpy(simulation::posY, posY.data(), sizeof simulation::posY);
  std::memcpy(simulation::mass, mass.data(), sizeof simulation::mass);
  std::memcpy(simulation::velX, velX.data(), sizeof simulation::velX);
  std::memcpy(simulation::velY, velY.data(), sizeof simulation::velY);
  std::memcpy(simulation::colorIndex, colorIndex.data(), sizeof simulation::colorIndex);
  particleCount = count;
  simulation::centreX = centreX;
  simulation::centreY = centreY;
  screenWidth = width;
  screenHeight = height;
}

// The count and geometry are compared too, so equal arrays with a different screen size are
// unequal.
bool StoreSnapshot::operator==(const StoreSnapshot& other) const {
  return std::memcmp(this, &other, sizeof *this) == 0;
}

// Count, centre and screen size are left out, so stores differing only in those give equal
// digests.
std::uint64_t StoreDigest() {
  Fnv1a64 digest;
  digest.Add(posX);
  digest.Add(posY);
  digest.Add(mass);
  digest.Add(velX);
  digest.Add(velY);
  digest.Add(colorIndex);
  return digest.Value();
}

}  // namespace simulation
