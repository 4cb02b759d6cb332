// The statistics gravity-bench reports for a series of times: the frames of
// one round, or the rounds of one count of particles.
//
// A frame's time on a shared machine is its own cost plus whatever else
// happened meanwhile, so the times are skewed towards slow: a burst of other
// work leaves a tail of slow frames, never fast ones. The median ignores such
// a tail as long as it holds fewer than half of the frames, and its interval
// comes from order statistics, which assume nothing about the shape of the
// distribution: with n frames sorted, the number of frames below the true
// median is Binomial(n, 1/2), so the ranks j and n + 1 - j that this
// distribution puts outside with at most 2.5 % each bound an interval that
// holds the true median with at least 95 % probability.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// A median and its 95 % interval, in the unit of the samples.
struct Interval {
  double median = 0;
  double low = 0;
  double high = 0;
};

// The median of `samples` (the mean of the middle two for an even count).
double Median(std::vector<double> samples);

// The 1-based rank j of the lower bound of the 95 % order-statistic interval
// of the median of n samples; the upper bound is rank n + 1 - j. Fewer than
// six samples cannot give 95 %: for those it is 1 (the interval is then
// the whole range, with less coverage).
std::int64_t MedianIntervalRank(std::int64_t n);

// Median and 95 % interval of `samples`; all zero when there are none.
Interval MedianInterval(std::vector<double> samples);

// Half the width of the interval as a share of the median: the larger of
// its two sides (0.01 is "within ±1 %").
double RelativeHalfWidth(const Interval& interval);

// Standard deviation over mean (sample standard deviation); 0 for fewer
// than two samples.
double CoefficientOfVariation(const std::vector<double>& samples);

// The change of the median from the first half of the series (in time order)
// to the second half, as a share of the whole median: positive when the
// frames got slower. 0 for fewer than two samples.
double Drift(const std::vector<double>& samples);

// Everything reported of one series.
struct SeriesSummary {
  std::int32_t frames = 0;
  Interval interval;
  double relativeHalfWidth = 0;
  double cv = 0;
  double drift = 0;
};

SeriesSummary Summarise(const std::vector<double>& frames);

}  // namespace bench
