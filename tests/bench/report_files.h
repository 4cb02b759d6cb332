// Reports and report files made up by the benchmark's tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_json.h"
#include "bench/bench_report.h"

namespace bench_test {

// `rounds` round medians of `ms` ms spread evenly over +-`halfWidth` (a
// share), in a shuffled order.
inline std::vector<double> MadeUpRounds(double ms, double halfWidth, std::int32_t rounds) {
  std::vector<double> r;
  for (std::int32_t k = 0; k < rounds; ++k) {
    const std::int32_t j = (k * 5) % rounds;  // 5 is prime to the counts used
    r.push_back(ms * (1 + halfWidth * (rounds == 1 ? 0 : 2.0 * j / (rounds - 1) - 1)));
  }
  return r;
}

// A report of two counts whose cost per pair visit is `cost` ns, in 12
// rounds spread over +-`halfWidth` (a share) around it.
inline bench::Report MadeUpReport(double cost, double halfWidth, const std::string& isa = "avx512",
                                  std::int32_t threads = 2, const std::string& cpu = "Test CPU") {
  bench::Report r;
  r.version = "1.1.0";
  r.cpu = cpu;
  r.compiler = "GCC 12.2.0";
  r.flags = "-O3";
  r.isa = isa;
  r.threads = threads;
  r.fmafLatencyNs = 1.1;
  r.minFrames = 30;
  r.referenceFrames = 3;
  r.maxTimeS = 20;
  r.runS = 4.5;
  r.intervalMethod = "order statistics";
  r.rounds = 12;
  r.machine.startTime = "2025-01-02T03:04:05Z";
  r.machine.system = "Linux";
  r.machine.kernel = "6.1.0";
  r.machine.hypervisor = true;
  r.machine.cpusUsable = 2;
  r.machine.cpusOnline = 2;
  r.load = {2, 0.01, 0, 0.005, true, true, std::nullopt};
  for (std::int32_t n : {1000, 7500}) {
    bench::SeriesResult s;
    s.n = n;
    s.frames = 36;
    s.rounds = 12;
    s.costNs = {cost, cost * (1 - halfWidth), cost * (1 + halfWidth)};
    const double pairs = static_cast<double>(n) * (n - 1);
    s.roundMs = MadeUpRounds(cost * pairs * 1e-6, halfWidth, 12);
    for (double ms : s.roundMs) s.frameTimesMs.push_back({ms, ms * 1.01, ms * 0.99});
    s.frameMs = {cost * pairs * 1e-6, s.costNs.low * pairs * 1e-6, s.costNs.high * pairs * 1e-6};
    s.boundMs = pairs / 2 * 1.1e-6;
    s.ratioToBound = {s.frameMs.median / s.boundMs, s.frameMs.low / s.boundMs, s.frameMs.high / s.boundMs};
    s.perFrameMs = s.frameMs;
    s.referenceMs = 5 * s.frameMs.median;
    r.results.push_back(s);
  }
  r.count = {7500, 8000, 7500, threads, r.results.back().costNs, 30, 15, r.results.back().frameMs};
  return r;
}

// A path of the test's own for a file named `name`. It holds the test's
// name and the moment the program started, so tests run side by side (ctest
// -j, two build folders at once) never share a file; the files go when the
// test program ends.
inline std::string TestPath(const std::string& name) {
  static const std::string run = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  static struct Files {
    std::vector<std::string> paths;
    ~Files() {
      for (const std::string& p : paths) std::remove(p.c_str());
    }
  } files;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  files.paths.push_back(::testing::TempDir() + "gravity_bench_" + test->test_suite_name() + "." +
                        test->name() + "_" + run + "_" + name);
  return files.paths.back();
}

// Writes `text` to a file of the test's own and returns its path.
inline std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = TestPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

inline std::string WriteReport(const std::string& name, const bench::Report& r) {
  return WriteFile(name, bench::ToJson(r).dump());
}

}  // namespace bench_test
