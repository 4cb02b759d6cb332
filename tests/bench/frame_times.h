// Made-up frame times for the benchmark's tests: a steady machine with a
// little jitter, and what a shared machine adds to it. The jitter comes from
// std::mt19937 with a fixed seed, whose output the standard fixes, turned
// into [0, 1) by hand (the standard's distributions differ between
// libraries), so the times are the same everywhere.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace bench_test {

// `count` times of `base` ms, each up to `jitter` (a share) slower.
inline std::vector<double> SteadyFrames(std::size_t count, double base, double jitter, std::uint32_t seed = 1) {
  std::mt19937 random(seed);
  std::vector<double> ms;
  for (std::size_t k = 0; k < count; ++k) {
    const double u = static_cast<double>(random() >> 8) * 0x1p-24;
    ms.push_back(base * (1 + jitter * u));
  }
  return ms;
}

}  // namespace bench_test
