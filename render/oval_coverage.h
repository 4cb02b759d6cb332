// The pixels an oval covers, worked out exactly: its polygon on the
// sub-pixel grid, the test of a pixel centre against one edge, and the rows
// of covered pixels of an oval drawn on the CPU side. The rule itself is
// stated with DrawOval in render/draw.h; the GL side's shaders compute the
// same test for the ovals they draw.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace render {

// Grid steps per pixel: every vertex lies on a 1/256-pixel grid.
inline constexpr std::int32_t kSubpixels = 256;

// Vertex counts: every oval narrower than 16 pixels in |rx| + |ry| has 12
// (the particles' 3 x 3, 5 x 5 and 10 x 10 among them); no oval has more
// than kMaxOvalVertices.
inline constexpr std::int32_t kSmallOvalVertices = 12;
inline constexpr std::int32_t kMaxOvalVertices = 1024;

// Ovals whose centre or radii exceed this many pixels draw nothing: their
// grid coordinates would no longer fit the exact arithmetic.
inline constexpr double kMaxOvalReach = 1099511627776.0;  // 2^40

// trunc(|rx| + |ry|), raised to 12, lowered to a multiple of 4, capped at
// kMaxOvalVertices. 0 when a radius is not finite.
std::int32_t OvalVertexCount(double rx, double ry);

// round(v) half away from zero, as the grid rounds every coordinate, for
// |v| below 2^62 (every grid coordinate is below 2^49). Worked out inline
// rather than by std::round, a library call on the baseline x86-64 that
// the recording of every particle's ovals would otherwise make eight times,
// and one that MinGW-w64 gets wrong just below a half (it rounds
// 0.49999999999999994 to 1), which would move Windows' pixels: v - trunc(v)
// is exact, so comparing it with one half decides exactly.
inline std::int64_t RoundToGrid(double v) {
  const auto whole = static_cast<std::int64_t>(v);  // towards zero
  const double rest = v - static_cast<double>(whole);
  return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

// An oval's centre and radii in pixels, worked out in double from
// DrawOval's box.
struct OvalPlace {
  double centreX = 0;
  double centreY = 0;
  double radiusX = 0;
  double radiusY = 0;
};

// The place of DrawOval(x, y, width, height). False, with nothing to draw,
// when a coordinate is not finite or beyond kMaxOvalReach. Inline: the
// recording of every particle's ovals starts here.
inline bool PlaceOval(float x, float y, float width, float height, OvalPlace* place) {
  // The far corner is checked too: x and width may each be finite while
  // their sum is not.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(x + width) ||
      !std::isfinite(y + height)) {
    return false;
  }
  const double rx = 0.5 * width;
  const double ry = 0.5 * height;
  const double cx = x + rx;
  const double cy = y + ry;
  if (std::fabs(cx) > kMaxOvalReach || std::fabs(cy) > kMaxOvalReach ||
      std::fabs(rx) > kMaxOvalReach || std::fabs(ry) > kMaxOvalReach) {
    return false;
  }
  *place = {cx, cy, rx, ry};
  return true;
}

// A coordinate in pixels snapped to the grid, as every centre and vertex is.
inline std::int64_t SnapToGrid(double pixels) { return RoundToGrid(kSubpixels * pixels); }

// The three vertex offsets of a 12-vertex oval along each axis, in grid
// steps: x[0..2] = round(256 |rx| * {1, sqrt(3) / 2, 1 / 2}), and y[0..2]
// the same for |ry|.
struct SmallOvalOffsets {
  std::int32_t x[3];
  std::int32_t y[3];
};
SmallOvalOffsets SmallOffsets(double rx, double ry);

// The 12-vertex oval's vertices in order, at the angles 0, 30, ..., 330
// degrees: vertex k sits xSign * x[xAt] grid steps right of the centre and
// ySign * y[yAt] up the screen, with x and y the SmallOvalOffsets (a sign
// of 0 puts the vertex on the axis). The GL side's shaders are built from
// this table too.
struct SmallOvalVertex {
  std::int32_t xSign;
  std::int32_t xAt;
  std::int32_t ySign;
  std::int32_t yAt;
};
inline constexpr SmallOvalVertex kSmallOvalVertexTable[kSmallOvalVertices] = {
    {1, 0, 0, 0},   {1, 1, 1, 2},   {1, 2, 1, 1},   {0, 0, 1, 0},
    {-1, 2, 1, 1},  {-1, 1, 1, 2},  {-1, 0, 0, 0},  {-1, 1, -1, 2},
    {-1, 2, -1, 1}, {0, 0, -1, 0},  {1, 2, -1, 1},  {1, 1, -1, 2},
};

// An oval's polygon on the grid: the snapped centre and the vertices in
// order (counter-clockwise as seen on the screen), absolute, in grid steps.
struct OvalPolygon {
  std::int64_t centreX = 0;
  std::int64_t centreY = 0;
  std::vector<std::int64_t> x;
  std::vector<std::int64_t> y;
};

// The polygon of a placed oval.
void MakeOvalPolygon(const OvalPlace& place, OvalPolygon* polygon);
// The polygon of DrawOval(x, y, width, height): PlaceOval, then the above.
// False, with nothing to draw, when PlaceOval is.
bool MakeOvalPolygon(float x, float y, float width, float height, OvalPolygon* polygon);

// The covered pixels of each row of a width x height canvas that the oval
// touches, as calls span(row, first, last) with first <= last (columns,
// inclusive), rows in increasing order; rows without covered pixels make no
// call. Exact for any polygon MakeOvalPolygon gives.
template <typename SpanFn>
void ForEachCoveredSpan(const OvalPolygon& polygon, std::int32_t width, std::int32_t height,
                        SpanFn span);

// Implementation detail of ForEachCoveredSpan: the column range [first, last]
// of `row` that passes every edge; first > last when none does.
void CoveredColumns(const OvalPolygon& polygon, std::int32_t row, std::int32_t width,
                    std::int32_t* first, std::int32_t* last);
// The rows [first, last] the polygon's vertices span, clipped to the canvas.
void PolygonRows(const OvalPolygon& polygon, std::int32_t height, std::int32_t* first,
                 std::int32_t* last);

template <typename SpanFn>
void ForEachCoveredSpan(const OvalPolygon& polygon, std::int32_t width, std::int32_t height,
                        SpanFn span) {
  std::int32_t top = 0;
  std::int32_t bottom = -1;
  PolygonRows(polygon, height, &top, &bottom);
  for (std::int32_t row = top; row <= bottom; ++row) {
    std::int32_t first = 0;
    std::int32_t last = -1;
    CoveredColumns(polygon, row, width, &first, &last);
    if (first <= last) span(row, first, last);
  }
}

}  // namespace render
