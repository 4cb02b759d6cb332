// --compare: two reports of gravity-bench side by side. For each count of
// particles both hold, the ratio of the new median cost per pair visit to
// the old, with an interval, and whether the two differ at all: where the 95 %
// intervals of the two medians overlap, the runs cannot tell them apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_report.h"

namespace bench {

enum class Verdict { kNoDifference, kFaster, kSlower };

struct CostComparison {
  std::int32_t n = 0;
  Interval oldCostNs;
  Interval newCostNs;
  // new / old: the median's ratio, and the smallest and largest ratio the
  // two intervals allow.
  Interval ratio;
  Verdict verdict = Verdict::kNoDifference;
};

struct Comparison {
  std::vector<CostComparison> rows;   // in the order of the old report
  std::vector<std::string> warnings;  // runs that differ in what they ran on, noisy runs
};

Comparison CompareReports(const Report& oldReport, const Report& newReport);

// The comparison as text: the two runs named, then a table.
std::string FormatComparison(const Report& oldReport, const std::string& oldName, const Report& newReport,
                             const std::string& newName, const Comparison& comparison);

}  // namespace bench
