// Everything one run of gravity-bench found: what gravity-bench prints as
// text or JSON, and what --compare reads back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_stats.h"

namespace bench {

// The version of the JSON layout (bench_json.h) written now. --compare also
// reads kOldestReadSchema, whose counts have no rounds; other versions are
// refused rather than misread.
inline constexpr std::int32_t kReportSchema = 3;
inline constexpr std::int32_t kOldestReadSchema = 2;

// One count of particles, timed in rounds of frames.
struct SeriesResult {
  std::int32_t n = 0;
  std::int32_t rounds = 0;      // 0 in a schema 2 report
  std::int32_t frames = 0;      // timed StepParticles frames, all rounds
  // The figures: the median of the rounds' medians with its 95 % interval
  // across rounds (in a schema 2 report, across frames).
  Interval frameMs;             // ms per frame
  Interval costNs;              // ns per pair visit: frame / (n (n - 1))
  Interval ratioToBound;        // frame / bound
  // The detail: the median of all frames, with the interval across frames.
  Interval perFrameMs;
  double cv = 0;                // of the frame times
  double drift = 0;             // second half's median against the first's (rounds, or frames in schema 2)
  double referenceMs = 0;       // median of the StepParticle loop's frames
  double boundMs = 0;           // n (n - 1) / 2 dependent fmaf latencies
  double helperUpper = 0;       // shares of rows the main thread took from
  double helperMoved = 0;       // the helper
  std::vector<double> roundMs;                   // each round's median frame
  std::vector<std::vector<double>> frameTimesMs; // every frame, round by round
};

// The count at 40 ms a frame and where it came from.
struct CountResult {
  std::int32_t capped = 0;      // count_at_40ms
  std::int64_t uncapped = 0;    // count_at_40ms_uncapped
  std::int32_t costN = 0;       // the series whose cost predicted the count
  std::int32_t costThreads = 1; // the threads that series ran on
  Interval costNs;
  double predictedMs = 0;       // the predicted frame at the capped count
  std::int32_t confirmFrames = 0;
  Interval measuredMs;          // the frames timed at the capped count
};

struct LoadFigures {
  std::int32_t cpus = 1;        // the processors counted
  double otherCores = 0;
  double stealCores = 0;
  double share = 0;
  bool measured = false;        // false where the system gives no figures
  bool perProcessor = false;    // counted on the run's processors only (Linux)
  std::optional<double> quotaCores;  // a cgroup's CPU quota, in processors
};

// What the run ran on, beyond the processor's name. Empty strings and
// absent values where the system does not tell.
struct MachineContext {
  std::string startTime;        // UTC, ISO 8601
  std::string system;           // "Linux", "Windows"
  std::string kernel;           // release and version
  std::string arch;
  std::optional<bool> hypervisor;
  std::int32_t cpusUsable = 0;  // in the affinity mask
  std::int32_t cpusOnline = 0;
  std::string governor;         // frequency policy of the first usable processor
  std::string frequencyDriver;
  std::optional<double> minMhz, maxMhz, hardwareMaxMhz;  // the policy's limits and the hardware's
  std::optional<bool> boost;    // turbo or boost allowed
};

struct Report {
  std::int32_t schema = kReportSchema;
  std::string version, cpu, compiler, flags, isa;
  std::int32_t threads = 1;
  double fmafLatencyNs = 0;
  std::int32_t minFrames = 0;   // the fewest frames any series got
  std::int32_t rounds = 0;      // rounds per count (0 in schema 2)
  std::int32_t referenceFrames = 0;
  double maxTimeS = 0;
  double runS = 0;
  std::string intervalMethod;
  bool noisy = false;
  std::vector<std::string> warnings;
  MachineContext machine;
  LoadFigures load;
  CountResult count;
  std::vector<SeriesResult> results;
};

}  // namespace bench
