// Whether two sets of times differ: the Mann-Whitney U test (Wilcoxon's
// rank-sum test), and the interval of the ratio between them that goes with
// it. It assumes nothing about the shape of the times, only that each set's
// times are independent draws: gravity-bench's rounds, each with its own
// warm-up and spread over the run, are that; the frames within one run are
// not (neighbouring frames share the machine's state of the moment).
#pragma once

#include <cstdint>
#include <vector>

#include "bench/bench_stats.h"

namespace bench {

// The two-sided level of the test and of the interval: 5 %.
inline constexpr double kRankTestLevel = 0.05;

struct RankTestResult {
  // U of the new set: the pairs (old, new) in which the new time is the
  // larger, ties counted as half. 0.5 m n when the sets do not differ.
  double u = 0;
  // The two-sided p-value: exact for m n up to kExactPairs and no ties,
  // otherwise from the normal approximation with the tie correction.
  double pValue = 1;
  // new / old: the ratio of the medians, and the 95 % interval of the
  // ratio from the sorted pairwise ratios new_j / old_i (Hodges-Lehmann on
  // a logarithmic scale: the interval excludes 1 exactly when the test
  // rejects). With too few times for 95 % it is the whole range of ratios.
  Interval ratio;
  // Whether the sets are large enough for the test ever to reject at 5 %.
  bool canReject = false;
};

inline constexpr std::int64_t kExactPairs = 2500;

// P(U <= u) under the null hypothesis for sets of m and n times without
// ties (exact, by the recurrence over the largest time).
double RankSumCdf(std::int32_t m, std::int32_t n, double u);

RankTestResult CompareSamples(const std::vector<double>& oldTimes, const std::vector<double>& newTimes);

}  // namespace bench
