#include "bench/bench_compare.h"

#include <cstdio>

namespace bench {

namespace {

void WarnIfDifferent(const char* what, const std::string& oldValue, const std::string& newValue,
                     std::vector<std::string>* warnings) {
  if (oldValue != newValue) {
    warnings->push_back(std::string("the runs differ in ") + what + ": " + oldValue + " (old), " + newValue +
                        " (new)");
  }
}

std::string Describe(const Report& r) {
  return r.cpu + ", " + r.isa + ", " + std::to_string(r.threads) + (r.threads == 1 ? " thread" : " threads") +
         ", gravity-bench " + r.version;
}

}  // namespace

Comparison CompareReports(const Report& oldReport, const Report& newReport) {
  Comparison c;
  WarnIfDifferent("processor", oldReport.cpu, newReport.cpu, &c.warnings);
  WarnIfDifferent("threads", std::to_string(oldReport.threads), std::to_string(newReport.threads), &c.warnings);
  WarnIfDifferent("instruction set", oldReport.isa, newReport.isa, &c.warnings);
  if (oldReport.noisy) c.warnings.push_back("the old run was noisy: its figures may be slow");
  if (newReport.noisy) c.warnings.push_back("the new run was noisy: its figures may be slow");
  for (const SeriesResult& o : oldReport.results) {
    for (const SeriesResult& n : newReport.results) {
      if (n.n != o.n) continue;
      CostComparison row;
      row.n = o.n;
      row.oldCostNs = o.costNs;
      row.newCostNs = n.costNs;
      row.ratio.median = n.costNs.median / o.costNs.median;
      row.ratio.low = n.costNs.low / o.costNs.high;
      row.ratio.high = n.costNs.high / o.costNs.low;
      if (n.costNs.high < o.costNs.low) {
        row.verdict = Verdict::kFaster;
      } else if (n.costNs.low > o.costNs.high) {
        row.verdict = Verdict::kSlower;
      } else {
        row.verdict = Verdict::kNoDifference;
      }
      c.rows.push_back(row);
      break;
    }
  }
  if (c.rows.empty()) c.warnings.push_back("the two runs have no count of particles in common");
  return c;
}

std::string FormatComparison(const Report& oldReport, const std::string& oldName, const Report& newReport,
                             const std::string& newName, const Comparison& comparison) {
  std::string out;
  char line[256];
  out += "old  " + oldName + ": " + Describe(oldReport) + "\n";
  out += "new  " + newName + ": " + Describe(newReport) + "\n\n";
  std::snprintf(line, sizeof line, "%6s  %-26s  %-26s  %-22s  %s\n", "n", "old ns per pair visit",
                "new ns per pair visit", "new/old (95 %)", "");
  out += line;
  for (const CostComparison& r : comparison.rows) {
    char oldCost[64], newCost[64], ratio[64];
    std::snprintf(oldCost, sizeof oldCost, "%.4f (%.4f-%.4f)", r.oldCostNs.median, r.oldCostNs.low,
                  r.oldCostNs.high);
    std::snprintf(newCost, sizeof newCost, "%.4f (%.4f-%.4f)", r.newCostNs.median, r.newCostNs.low,
                  r.newCostNs.high);
    std::snprintf(ratio, sizeof ratio, "%.3f (%.3f-%.3f)", r.ratio.median, r.ratio.low, r.ratio.high);
    const char* verdict = r.verdict == Verdict::kNoDifference ? "no difference"
                          : r.verdict == Verdict::kFaster     ? "faster"
                                                              : "slower";
    std::snprintf(line, sizeof line, "%6d  %-26s  %-26s  %-22s  %s\n", r.n, oldCost, newCost, ratio, verdict);
    out += line;
  }
  std::snprintf(line, sizeof line, "\ncount at 40 ms: %d -> %d; uncapped %lld -> %lld\n", oldReport.count.capped,
                newReport.count.capped, static_cast<long long>(oldReport.count.uncapped),
                static_cast<long long>(newReport.count.uncapped));
  out += line;
  return out;
}

}  // namespace bench
