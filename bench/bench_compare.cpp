/*
 * Compares two gravity-bench reports count by count. CompareReports pairs each old series with the
 * new series of the same particle count and judges it by a rank test over round costs, or by
 * overlap of frame intervals when either side has no rounds. It marks the row with the largest
 * count as decisive. ComparisonStatus turns that row into an exit status, and FormatComparison
 * renders the rows, notes and verdict as aligned text or a Markdown table. Warnings are collected
 * in the Comparison but not printed by FormatComparison.
 */
#include "bench/bench_compare.h"

#include <cstdio>

#include "bench/rank_test.h"

namespace bench {

namespace {

// Values are compared as text, so callers convert numbers first, as with the thread counts.
void WarnIfDifferent(const char* what, const std::string& oldValue, const std::string& newValue,
                     std::vector<std::string>* warnings) {
  if (oldValue != newValue) {
    warnings->push_back(std::string("the runs differ in ") + what + ": " + oldValue + " (old), " + newValue +
                        " (new)");
  }
}

// System, kernel and start time are added only when present; reports of schema below 3 leave them
// empty when read.
std::string Describe(const Report& r) {
  std::string text = r.cpu + ", " + r.isa + ", " + std::to_string(r.threads) +
                     (r.threads == 1 ? " thread" : " threads") + ", gravity-bench " + r.version;
  if (!r.machine.system.empty()) text += ", " + r.machine.system + " " + r.machine.kernel;
  if (!r.machine.startTime.empty()) text += ", " + r.machine.startTime;
  return text;
}

// Each round's cost per pair visit, in ns.
std::vector<double> RoundCosts(const SeriesResult& s) {
  std::vector<double> costs;
  // n(n−1) ordered pairs per round. For n = 1000 that is 999000 pairs, so a 2 ms round costs 2e6
  // ns / 999000 ≈ 2.002 ns per pair visit.
  const double pairs = static_cast<double>(s.n) * (s.n - 1);
  for (double ms : s.roundMs) costs.push_back(ms * 1e6 / pairs);
  return costs;
}

const char* VerdictName(Verdict v) {
  return v == Verdict::kNoDifference ? "no difference" : v == Verdict::kFaster ? "faster" : "slower";
}

}  // namespace

Comparison CompareReports(const Report& oldReport, const Report& newReport) {
  Comparison c;
  WarnIfDifferent("processor", oldReport.cpu, newReport.cpu, &c.warnings);
  WarnIfDifferent("threads", std::to_string(oldReport.threads), std::to_string(newReport.threads), &c.warnings);
  WarnIfDifferent("instruction set", oldReport.isa, newReport.isa, &c.warnings);
  if (oldReport.noisy) c.warnings.push_back("the old run was noisy: its figures may be slow");
  if (newReport.noisy) c.warnings.push_back("the new run was noisy: its figures may be slow");
  bool fewRounds = false;
  // Rows follow the old report's order. Each old count takes the first new series with the same n,
  // and counts held by only one report get no row.
  for (const SeriesResult& o : oldReport.results) {
    for (const SeriesResult& n : newReport.results) {
      if (n.n != o.n) continue;
      CostComparison row;
      row.n = o.n;
      row.oldCostNs = o.costNs;
      row.newCostNs = n.costNs;
      // The rank test needs rounds on both sides; if either report lacks them, the row falls back
      // to the frame intervals.
      if (!o.roundMs.empty() && !n.roundMs.empty()) {
        row.basis = Basis::kRounds;
        row.oldRounds = static_cast<std::int32_t>(o.roundMs.size());
        row.newRounds = static_cast<std::int32_t>(n.roundMs.size());
        const RankTestResult test = CompareSamples(RoundCosts(o), RoundCosts(n));
        row.ratio = test.ratio;
        row.pValue = test.pValue;
        // canReject false means there are too few rounds for any p-value to reach 5 %. One warning
        // then covers all such rows.
        fewRounds = fewRounds || !test.canReject;
        if (test.pValue < kRankTestLevel) {
          // u above its mean under no difference, half the product of the round counts (12.5 for 5
          // and 5 rounds), is read as slower; otherwise the row is faster. With no significance
          // the row stays kNoDifference.
          row.verdict = test.u > 0.5 * row.oldRounds * row.newRounds ? Verdict::kSlower : Verdict::kFaster;
        }
      } else {
        row.basis = Basis::kFrameIntervals;
        // The ratio bounds are the extremes the intervals allow. For old 2.0 (1.9–2.1) and new 1.8
        // (1.7–1.85), the ratio is 0.9 (0.81–0.974), and because 1.85 < 1.9 the verdict is faster.
        row.ratio.median = n.costNs.median / o.costNs.median;
        row.ratio.low = n.costNs.low / o.costNs.high;
        row.ratio.high = n.costNs.high / o.costNs.low;
        if (n.costNs.high < o.costNs.low) {
          row.verdict = Verdict::kFaster;
        } else if (n.costNs.low > o.costNs.high) {
          row.verdict = Verdict::kSlower;
        }
      }
      // The index is taken before push_back, so it equals the new row's position. It moves only to
      // a larger n, ending on the largest common count.
      if (!c.decisive || row.n > c.rows[*c.decisive].n) c.decisive = c.rows.size();
      c.rows.push_back(row);
      break;
    }
  }
  if (c.rows.empty()) c.warnings.push_back("the two runs have no count of particles in common");
  if (fewRounds) {
    c.warnings.push_back("too few rounds for the test to find a difference at 5 %: at least 4 in each run are "
                         "needed, and more to find a small one");
  }
  // Each report below schema 3 adds its own note.
  for (const auto& [report, which] : {std::pair{&oldReport, "old"}, std::pair{&newReport, "new"}}) {
    if (report->schema < 3) {
      c.notes.push_back(std::string("the ") + which + " run is of schema " + std::to_string(report->schema) +
                        " and holds no rounds: its counts are judged on the 95 % intervals of the frames' "
                        "medians (they differ where the two do not overlap), which cover one run's frames only");
    }
  }
  return c;
}

int ComparisonStatus(const Comparison& c, double thresholdPercent) {
  // With no common count there is no decisive row, and the status is 0.
  if (!c.decisive) return kExitNoRegression;
  const CostComparison& row = c.rows[*c.decisive];
  // With a threshold of 2, a slower verdict fails only above a median ratio of 1.02. A ratio of
  // 1.015 still returns status 0.
  return row.verdict == Verdict::kSlower && row.ratio.median > 1 + thresholdPercent / 100 ? kExitSlower
                                                                                        : kExitNoRegression;
}

std::string FormatComparison(const Report& oldReport, const std::string& oldName, const Report& newReport,
                             const std::string& newName, const Comparison& comparison, double thresholdPercent,
                             bool markdown) {
  std::string out;
  // Each table or summary line is formatted into this buffer; snprintf shortens anything longer to
  // fit.
  char line[320];
  out += "old  " + oldName + ": " + Describe(oldReport) + "\n";
  out += "new  " + newName + ": " + Describe(newReport) + "\n\n";
  if (markdown) {
    out += "| n | old ns per pair visit (95 %) | new ns per pair visit (95 %) | new/old (95 %) | p | verdict |\n";
    out += "| ---: | --- | --- | --- | ---: | --- |\n";
  } else {
    std::snprintf(line, sizeof line, "%6s  %-26s  %-26s  %-22s  %-7s  %s\n", "n", "old ns per pair visit",
                  "new ns per pair visit", "new/old (95 %)", "p", "verdict");
    out += line;
  }
  for (const CostComparison& r : comparison.rows) {
    // Each cell is formatted on its own first, so the plain table can pad it to a column's width
    // as one string.
    char oldCost[64], newCost[64], ratio[64], p[32];
    std::snprintf(oldCost, sizeof oldCost, "%.4f (%.4f-%.4f)", r.oldCostNs.median, r.oldCostNs.low,
                  r.oldCostNs.high);
    std::snprintf(newCost, sizeof newCost, "%.4f (%.4f-%.4f)", r.newCostNs.median, r.newCostNs.low,
                  r.newCostNs.high);
    std::snprintf(ratio, sizeof ratio, "%.3f (%.3f-%.3f)", r.ratio.median, r.ratio.low, r.ratio.high);
    // Frame-interval rows have no p-value, so that column reads "frames".
    if (r.basis == Basis::kRounds) {
      std::snprintf(p, sizeof p, "%.4f", r.pValue);
    } else {
      std::snprintf(p, sizeof p, "frames");
    }
    if (markdown) {
      std::snprintf(line, sizeof line, "| %d | %s | %s | %s | %s | %s |\n", r.n, oldCost, newCost, ratio, p,
                    VerdictName(r.verdict));
    } else {
      std::snprintf(line, sizeof line, "%6d  %-26s  %-26s  %-22s  %-7s  %s\n", r.n, oldCost, newCost, ratio, p,
                    VerdictName(r.verdict));
    }
    out += line;
  }
  out += "\n";
  // The test's description appears only when the first row was judged on rounds, and quotes that
  // row's round counts.
  if (!comparison.rows.empty() && comparison.rows.front().basis == Basis::kRounds) {
    const CostComparison& r = comparison.rows.front();
    std::snprintf(line, sizeof line,
                  "test: Mann-Whitney U at 5 %% over the rounds' costs (%d old, %d new), two-sided; p below "
                  "0.05 is a difference\n",
                  r.oldRounds, r.newRounds);
    out += line;
  }
  for (const std::string& note : comparison.notes) out += "note: " + note + "\n";
  if (comparison.decisive) {
    const CostComparison& r = comparison.rows[*comparison.decisive];
    const int status = ComparisonStatus(comparison, thresholdPercent);
    std::snprintf(line, sizeof line, "verdict: %s at N = %d (new/old %.3f); %s (threshold %g %%)\n",
                  VerdictName(r.verdict), r.n, r.ratio.median,
                  status == kExitSlower ? "slower beyond the threshold, status 1"
                                        : "no slowdown beyond the threshold, status 0",
                  thresholdPercent);
    out += line;
  }
  // Printed even when the runs share no count, since both reports always hold these figures.
  std::snprintf(line, sizeof line, "count at 40 ms: %d -> %d; uncapped %lld -> %lld\n", oldReport.count.capped,
                newReport.count.capped, static_cast<long long>(oldReport.count.uncapped),
                static_cast<long long>(newReport.count.uncapped));
  out += line;
  return out;
}

}  // namespace bench
