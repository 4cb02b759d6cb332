#include "bench/rank_test.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace bench {

namespace {

// P(U = u) for sets of m and n times, u = 0 .. m n: the largest of the
// m + n times is a new one with probability n / (m + n), which adds m to
// U, or an old one, which adds nothing. Built up row by row in i (old
// times) with every j (new times) kept, in probabilities, which stay
// between 0 and 1 where counts of arrangements would overflow.
std::vector<double> RankSumDistribution(std::int32_t m, std::int32_t n) {
  // row[j]: the distribution for i old and j new times.
  std::vector<std::vector<double>> row(static_cast<std::size_t>(n) + 1);
  for (auto& r : row) r = {1.0};  // i = 0: U is 0
  for (std::int32_t i = 1; i <= m; ++i) {
    std::vector<std::vector<double>> next(static_cast<std::size_t>(n) + 1);
    next[0] = {1.0};
    for (std::int32_t j = 1; j <= n; ++j) {
      std::vector<double> p(static_cast<std::size_t>(i) * j + 1, 0.0);
      const double newLargest = static_cast<double>(j) / (i + j);
      const std::vector<double>& a = next[static_cast<std::size_t>(j - 1)];  // the largest is new: U + i
      const std::vector<double>& b = row[static_cast<std::size_t>(j)];       // the largest is old
      for (std::size_t u = 0; u < a.size(); ++u) p[u + static_cast<std::size_t>(i)] += newLargest * a[u];
      for (std::size_t u = 0; u < b.size(); ++u) p[u] += (1 - newLargest) * b[u];
      next[static_cast<std::size_t>(j)] = std::move(p);
    }
    row = std::move(next);
  }
  return row[static_cast<std::size_t>(n)];
}

double NormalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

}  // namespace

double RankSumCdf(std::int32_t m, std::int32_t n, double u) {
  if (u < 0) return 0;
  const std::vector<double> p = RankSumDistribution(m, n);
  double sum = 0;
  for (std::size_t k = 0; k < p.size() && static_cast<double>(k) <= u; ++k) sum += p[k];
  return std::min(1.0, sum);
}

RankTestResult CompareSamples(const std::vector<double>& oldTimes, const std::vector<double>& newTimes) {
  RankTestResult r;
  const auto m = static_cast<std::int32_t>(oldTimes.size());
  const auto n = static_cast<std::int32_t>(newTimes.size());
  if (m == 0 || n == 0) return r;
  const double oldMedian = Median(oldTimes);
  r.ratio.median = oldMedian > 0 ? Median(newTimes) / oldMedian : 0;

  // U, the ties and the pairwise ratios in one pass over the pairs.
  std::vector<double> ratios;
  ratios.reserve(static_cast<std::size_t>(m) * static_cast<std::size_t>(n));
  bool ties = false;
  for (double o : oldTimes) {
    for (double x : newTimes) {
      if (x > o) r.u += 1;
      if (x == o) {
        r.u += 0.5;
        ties = true;
      }
      ratios.push_back(o > 0 ? x / o : 0);
    }
  }
  std::sort(ratios.begin(), ratios.end());
  const double pairs = static_cast<double>(m) * n;

  // k: the ranks k and m n + 1 - k of the pairwise ratios bound the
  // interval; the largest k with P(U <= k - 1) <= 2.5 %.
  std::int64_t k = 0;
  const bool exact = static_cast<std::int64_t>(m) * n <= kExactPairs;
  std::vector<double> distribution;
  if (exact) distribution = RankSumDistribution(m, n);
  // The tie-corrected spread of U, for the normal approximation.
  std::vector<double> all(oldTimes);
  all.insert(all.end(), newTimes.begin(), newTimes.end());
  std::map<double, std::int64_t> counts;
  for (double t : all) ++counts[t];
  double tieSum = 0;
  for (const auto& [t, c] : counts) tieSum += static_cast<double>(c) * c * c - static_cast<double>(c);
  const double total = m + n;
  const double sd = std::sqrt(pairs / 12 * ((total + 1) - tieSum / (total * (total - 1))));

  if (exact) {
    double below = 0;  // P(U <= k - 1)
    for (std::size_t u = 0; u < distribution.size(); ++u) {
      below += distribution[u];
      if (below > kRankTestLevel / 2) break;
      k = static_cast<std::int64_t>(u) + 1;
    }
  } else {
    k = static_cast<std::int64_t>(std::floor(pairs / 2 - 1.959963984540054 * sd));
  }
  r.canReject = k >= 1;
  const std::int64_t low = std::max<std::int64_t>(k, 1);
  r.ratio.low = ratios[static_cast<std::size_t>(low - 1)];
  r.ratio.high = ratios[static_cast<std::size_t>(static_cast<std::int64_t>(ratios.size()) - low)];

  const double extreme = std::min(r.u, pairs - r.u);
  if (exact && !ties) {
    double p = 0;
    for (std::size_t u = 0; u < distribution.size() && static_cast<double>(u) <= extreme; ++u) p += distribution[u];
    r.pValue = std::min(1.0, 2 * p);
  } else if (sd > 0) {
    const double z = (pairs / 2 - extreme - 0.5) / sd;  // with the continuity correction
    r.pValue = std::min(1.0, 2 * NormalCdf(-std::max(0.0, z)));
  }
  return r;
}

}  // namespace bench
