// --compare: two reports of gravity-bench side by side. For each count of
// particles both hold, the ratio of the new median cost per pair visit to
// the old with its 95 % interval, and a verdict from a test over the rounds
// of both runs: the Mann-Whitney U test at 5 % (rank_test.h). A run's rounds
// are spread over it, so the test weighs the difference between the runs
// against the machine's wandering within them. A report of schema 2 holds
// no rounds: a count it holds is judged as gravity-bench 1.1 judged it, on
// the 95 % intervals of the frames' medians (they differ where the two do
// not overlap), and the comparison says so.
//
// The verdict of the whole comparison is the one at the largest count both
// runs hold, where the step's own cost weighs most and a frame is longest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_report.h"

namespace bench {

enum class Verdict { kNoDifference, kFaster, kSlower };

// What a verdict was decided on.
enum class Basis { kRounds, kFrameIntervals };

struct CostComparison {
  std::int32_t n = 0;
  Interval oldCostNs;
  Interval newCostNs;
  // new / old: the medians' ratio and its 95 % interval (from the rounds;
  // for frames, the smallest and largest ratio the two intervals allow).
  Interval ratio;
  Verdict verdict = Verdict::kNoDifference;
  Basis basis = Basis::kRounds;
  double pValue = 1;            // the test's, on rounds
  std::int32_t oldRounds = 0, newRounds = 0;
};

struct Comparison {
  std::vector<CostComparison> rows;   // in the order of the old report
  std::vector<std::string> warnings;  // runs that differ in what they ran on, noisy runs, too few rounds
  std::vector<std::string> notes;     // how the verdicts were reached where it is not the usual way
  std::optional<std::size_t> decisive;  // the row of the whole comparison's verdict
};

Comparison CompareReports(const Report& oldReport, const Report& newReport);

// The default of --threshold: a slower verdict whose ratio is at most this
// many per cent above 1 does not fail a script.
inline constexpr double kDefaultThresholdPercent = 2;

// Exit statuses of --compare, and of a run whose output could not be written.
inline constexpr int kExitNoRegression = 0;  // no difference, faster, or slower within the threshold
inline constexpr int kExitSlower = 1;        // slower beyond the threshold
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitWriteFailed = 3;

// The status for the whole comparison's verdict.
int ComparisonStatus(const Comparison& comparison, double thresholdPercent);

// The comparison as text: the two runs named, then a table, then the
// verdict of the whole; with `markdown`, the table as a Markdown table.
std::string FormatComparison(const Report& oldReport, const std::string& oldName, const Report& newReport,
                             const std::string& newName, const Comparison& comparison, double thresholdPercent,
                             bool markdown = false);

}  // namespace bench
