// How the force factors' share of the divider and the reciprocal route
// (simulation/step_test_hooks.h) changes the step's speed, on each vector
// path this processor runs:
//
//   Pass/ISA/PATTERN         the force-factor pass alone over one row of the
//                            initial store (7499 lanes): time per lane
//   Frame/ISA/PATTERN/THREADS  a whole StepParticles frame of 7500 particles
//                            from the initial store of a 1920 x 1080 desktop
//
// PATTERN is the 8-bit pattern of routes (0: every vector on the divider,
// 85: every other one, 255: every one on the reciprocal route). Run it with
// --benchmark_repetitions=N for medians and spreads.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "simulation/particles.h"
#include "simulation/step_isa.h"
#include "simulation/step_test_hooks.h"
#include "simulation/step_threads.h"

namespace {

using namespace simulation;

constexpr std::uint32_t kPatterns[] = {kAllDivider, 0x11, kAlternateRoutes, 0x77, kAllReciprocal};

struct Store {
  std::vector<float> posX, posY, velX, velY;
};

Store Save() {
  return {std::vector<float>(posX, posX + maxParticles), std::vector<float>(posY, posY + maxParticles),
          std::vector<float>(velX, velX + maxParticles), std::vector<float>(velY, velY + maxParticles)};
}

void Restore(const Store& s) {
  std::copy(s.posX.begin(), s.posX.end(), posX);
  std::copy(s.posY.begin(), s.posY.end(), posY);
  std::copy(s.velX.begin(), s.velX.end(), velX);
  std::copy(s.velY.begin(), s.velY.end(), velY);
}

const Store& Initial() {
  static const Store initial = [] {
    screenWidth = 1920;
    screenHeight = 1080;
    centreX = screenWidth / 2;
    centreY = screenHeight / 2;
    BuildParticleStore();
    return Save();
  }();
  return initial;
}

// The numerators and denominators of particle `i`'s pulls, as the step
// forms them.
void Row(std::int32_t i, std::vector<double>* num, std::vector<double>* den) {
  Initial();
  for (std::int32_t j = 0; j < maxParticles; ++j) {
    if (j == i) continue;
    const float dx = posX[j] - posX[i];
    const float dy = posY[j] - posY[i];
    const float distSq = static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    num->push_back(static_cast<double>(gravity) * mass[j] * mass[i]);
    den->push_back(static_cast<double>(distSq) * mass[i]);
  }
}

void Pass(benchmark::State& state, StepIsa isa, std::uint32_t pattern) {
  std::vector<double> num;
  std::vector<double> den;
  Row(maxParticles / 2, &num, &den);
  std::vector<float> out(num.size());
  const auto count = static_cast<std::int32_t>(num.size());
  const std::int64_t offBefore = OffRouteLanesSoFar();
  for (auto _ : state) {
    StepForceFactors(isa, pattern, num.data(), den.data(), out.data(), count);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
  // Lanes the reciprocal route's check sent to the divider, per pass.
  state.counters["off_route"] =
      static_cast<double>(OffRouteLanesSoFar() - offBefore) / static_cast<double>(state.iterations());
  state.counters["ns_per_lane"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void Frame(benchmark::State& state, StepIsa isa, std::uint32_t pattern, std::int32_t threads) {
  const Store& initial = Initial();
  SetStepIsa(isa);
  SetStepThreads(threads);
  ForceReciprocalPattern(pattern);
  const std::int64_t offBefore = OffRouteLanesSoFar();
  for (auto _ : state) {
    state.PauseTiming();
    WaitForStepHelper();
    Restore(initial);
    state.ResumeTiming();
    StepParticles(maxParticles);
  }
  WaitForStepHelper();
  state.counters["off_route"] =
      static_cast<double>(OffRouteLanesSoFar() - offBefore) / static_cast<double>(state.iterations());
  Restore(initial);
  UseProcessorReciprocalPattern();
}

}  // namespace

int main(int argc, char** argv) {
  for (StepIsa isa : AvailableStepIsas()) {
    if (isa == StepIsa::kScalar) continue;
    const std::string name = StepIsaName(isa);
    for (std::uint32_t pattern : kPatterns) {
      benchmark::RegisterBenchmark(("Pass/" + name + "/" + std::to_string(pattern)).c_str(), Pass, isa, pattern)
          ->Unit(benchmark::kMicrosecond);
    }
    for (std::int32_t threads : {1, 2}) {
      for (std::uint32_t pattern : kPatterns) {
        benchmark::RegisterBenchmark(
            ("Frame/" + name + "/" + std::to_string(pattern) + "/" + std::to_string(threads)).c_str(), Frame, isa,
            pattern, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
