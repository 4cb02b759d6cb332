/*
 * Computes the figures reported for a series of times: median, order-statistic 95 % interval,
 * relative half width, coefficient of variation and drift. Summarise runs each of the others over
 * the same series. Median and MedianInterval take their samples by value and sort the copy, so the
 * caller's time order, which Drift depends on, is kept.
 */
#include "bench/bench_stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bench {

double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const std::size_t h = samples.size() / 2;
  return samples.size() % 2 ? samples[h] : (samples[h - 1] + samples[h]) / 2;
}

std::int64_t MedianIntervalRank(std::int64_t n) {
  // P(B <= k) for B ~ Binomial(n, 1/2), summed in logarithms so that large
  // n does not underflow 2^-n.
  const double logHalfPow = -static_cast<double>(n) * std::log(2.0);
  const double logGammaN = std::lgamma(static_cast<double>(n) + 1);
  double cumulative = 0;
  // j stays 1 when even P(B = 0) exceeds 2.5 %. For n = 9, P(B ≤ 1) = 10/512 ≈ 0.0195 gives j = 2,
  // while P(B ≤ 2) = 46/512 ≈ 0.090 stops the loop.
  std::int64_t j = 1;
  for (std::int64_t k = 0; 2 * k < n; ++k) {
    cumulative += std::exp(logGammaN - std::lgamma(static_cast<double>(k) + 1) -
                           std::lgamma(static_cast<double>(n - k) + 1) + logHalfPow);
    // Ranks 1..k+1 below the lower bound would leave more than 2.5 % out.
    if (cumulative > 0.025) break;
    j = k + 1;
  }
  return j;
}

Interval MedianInterval(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  const auto n = static_cast<std::int64_t>(samples.size());
  const std::int64_t j = MedianIntervalRank(n);
  Interval result;
  result.median = Median(samples);
  // With ranks 1-based, for n = 9 and j = 2 the bounds are samples[1] and samples[7].
  result.low = samples[static_cast<std::size_t>(j - 1)];
  result.high = samples[static_cast<std::size_t>(n - j)];
  return result;
}

double RelativeHalfWidth(const Interval& interval) {
  if (!(interval.median > 0)) return 0;
  return std::max(interval.high - interval.median, interval.median - interval.low) / interval.median;
}

double CoefficientOfVariation(const std::vector<double>& samples) {
  if (samples.size() < 2) return 0;
  const double n = static_cast<double>(samples.size());
  const double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / n;
  double squares = 0;
  for (double s : samples) squares += (s - mean) * (s - mean);
  return mean > 0 ? std::sqrt(squares / (n - 1)) / mean : 0;
}

double Drift(const std::vector<double>& samples) {
  if (samples.size() < 2) return 0;
  // For an odd count the middle sample falls in the second half: of 5 samples, the first 2 are
  // compared with the last 3.
  const auto half = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  const double whole = Median(samples);
  if (!(whole > 0)) return 0;
  return (Median({half, samples.end()}) - Median({samples.begin(), half})) / whole;
}

SeriesSummary Summarise(const std::vector<double>& frames) {
  SeriesSummary s;
  s.frames = static_cast<std::int32_t>(frames.size());
  s.interval = MedianInterval(frames);
  s.relativeHalfWidth = RelativeHalfWidth(s.interval);
  s.cv = CoefficientOfVariation(frames);
  s.drift = Drift(frames);
  return s;
}

}  // namespace bench
