// The CPU model of the oval coverage rule stated with render::DrawOval,
// written out afresh from the rule: the polygon on the 1/256-pixel grid and
// every pixel centre tested against every edge. Tests compare what the
// layer draws, on the GPU side and the CPU side, with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace oval_model {

struct Polygon {
  std::vector<std::int64_t> x;
  std::vector<std::int64_t> y;
};

// Half away from zero. Not std::round: MinGW-w64's rounds 0.49999999999999994
// to 1, and the model must hold under Wine too. |v| - floor(|v|) is exact.
inline std::int64_t Round(double v) {
  const double a = std::fabs(v);
  const double r = a - std::floor(a) >= 0.5 ? std::floor(a) + 1 : std::floor(a);
  return static_cast<std::int64_t>(std::copysign(r, v));
}

inline int VertexCount(double rx, double ry) {
  const double sum = std::fabs(rx) + std::fabs(ry);
  int n = sum >= 1024 ? 1024 : static_cast<int>(sum);
  if (n < 12) n = 12;
  return n - n % 4;
}

// The polygon of DrawOval(x, y, width, height); no vertices when the rule
// draws nothing.
inline Polygon MakePolygon(float x, float y, float width, float height) {
  Polygon p;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(x + width) ||
      !std::isfinite(y + height)) {
    return p;
  }
  const double rx = 0.5 * width;
  const double ry = 0.5 * height;
  const double cx = x + rx;
  const double cy = y + ry;
  const double limit = std::ldexp(1.0, 40);
  if (std::fabs(cx) > limit || std::fabs(cy) > limit || std::fabs(rx) > limit ||
      std::fabs(ry) > limit) {
    return p;
  }
  const int n = VertexCount(rx, ry);
  std::vector<double> cosines(n);
  std::vector<double> sines(n);
  if (n == 12) {
    const double c30 = std::sqrt(3.0) / 2;
    const double c[12] = {1, c30, 0.5, 0, -0.5, -c30, -1, -c30, -0.5, 0, 0.5, c30};
    for (int k = 0; k < 12; ++k) {
      cosines[k] = c[k];
      sines[k] = c[(k + 9) % 12];  // sin t = cos(t - 90)
    }
  } else {
    const int q = n / 4;
    for (int j = 0; j < q; ++j) {
      const double t = 2.0 * std::numbers::pi * j / n;
      const double c = std::cos(t);
      const double s = std::sin(t);
      // Quarter turns: (c, s) -> (-s, c) -> (-c, -s) -> (s, -c).
      cosines[j] = c, sines[j] = s;
      cosines[q + j] = -s, sines[q + j] = c;
      cosines[2 * q + j] = -c, sines[2 * q + j] = -s;
      cosines[3 * q + j] = s, sines[3 * q + j] = -c;
    }
  }
  const std::int64_t centreX = Round(256 * cx);
  const std::int64_t centreY = Round(256 * cy);
  for (int k = 0; k < n; ++k) {
    p.x.push_back(centreX + Round(256 * std::fabs(rx) * cosines[k]));
    p.y.push_back(centreY - Round(256 * std::fabs(ry) * sines[k]));
  }
  return p;
}

inline bool Covers(const Polygon& p, int column, int row) {
  if (p.x.empty()) return false;
  const std::int64_t px = 256 * std::int64_t{column} + 128;
  const std::int64_t py = 256 * std::int64_t{row} + 128;
  const std::size_t n = p.x.size();
  for (std::size_t a = 0; a < n; ++a) {
    const std::size_t b = (a + 1) % n;
    const std::int64_t dx = p.x[b] - p.x[a];
    const std::int64_t dy = p.y[b] - p.y[a];
    const std::int64_t e = dy * (px - p.x[a]) - dx * (py - p.y[a]);
    const bool tie = dy > 0 || (dy == 0 && dx <= 0);
    if (e < 0 || (e == 0 && !tie)) return false;
  }
  return true;
}

// Calls covered(column, row) for every covered pixel of a width x height
// canvas. Only pixels within the polygon's box can pass every edge, so only
// those are tested.
template <typename Fn>
void ForEachCovered(const Polygon& p, int width, int height, Fn covered) {
  if (p.x.empty()) return;
  std::int64_t left = p.x[0], right = p.x[0], top = p.y[0], bottom = p.y[0];
  for (std::size_t k = 1; k < p.x.size(); ++k) {
    left = std::min(left, p.x[k]);
    right = std::max(right, p.x[k]);
    top = std::min(top, p.y[k]);
    bottom = std::max(bottom, p.y[k]);
  }
  const auto first = [](std::int64_t v, int size) {
    return static_cast<int>(std::clamp<std::int64_t>(v / 256 - 1, 0, size));
  };
  const auto last = [](std::int64_t v, int size) {
    return static_cast<int>(std::clamp<std::int64_t>(v / 256 + 1, -1, size - 1));
  };
  for (int row = first(top, height); row <= last(bottom, height); ++row) {
    for (int column = first(left, width); column <= last(right, width); ++column) {
      if (Covers(p, column, row)) covered(column, row);
    }
  }
}

}  // namespace oval_model
