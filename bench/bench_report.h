// Everything one run of gravity-bench found: what gravity-bench prints as
// text or JSON, and what --compare reads back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_stats.h"

namespace bench {

// The version of the JSON layout (bench_json.h); a file of another version
// is refused rather than misread.
inline constexpr std::int32_t kReportSchema = 2;

// One count of particles, timed frame after frame.
struct SeriesResult {
  std::int32_t n = 0;
  std::int32_t frames = 0;      // timed StepParticles frames
  Interval frameMs;             // ms per frame
  Interval costNs;              // ns per pair visit: frame / (n (n - 1))
  Interval ratioToBound;        // frame / bound
  double cv = 0;                // of the frame times
  double drift = 0;             // second half's median against the first's
  double referenceMs = 0;       // median of the StepParticle loop's frames
  double boundMs = 0;           // n (n - 1) / 2 dependent fmaf latencies
  double helperUpper = 0;       // shares of rows the main thread took from
  double helperMoved = 0;       // the helper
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
  std::int32_t cpus = 1;
  double otherCores = 0;
  double stealCores = 0;
  double share = 0;
  bool measured = false;        // false where the system gives no figures
};

struct Report {
  std::int32_t schema = kReportSchema;
  std::string version, cpu, compiler, flags, isa;
  std::int32_t threads = 1;
  double fmafLatencyNs = 0;
  std::int32_t minFrames = 0;   // the fewest frames any series got
  std::int32_t referenceFrames = 0;
  double maxTimeS = 0;
  double runS = 0;
  std::string intervalMethod;
  bool noisy = false;
  std::vector<std::string> warnings;
  LoadFigures load;
  CountResult count;
  std::vector<SeriesResult> results;
};

}  // namespace bench
