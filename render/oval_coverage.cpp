#include "render/oval_coverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace render {
namespace {

// sqrt(3) / 2 rounded to double.
constexpr double kCos30 = 0.86602540378443864676;

// Edge functions of ovals up to kMaxOvalReach need about 100 bits.
__extension__ using Wide = __int128;

Wide FloorDiv(Wide a, Wide b) {
  Wide q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

Wide CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }

std::int32_t ClampToInt(Wide v, std::int32_t low, std::int32_t high) {
  if (v < low) return low;
  if (v > high) return high;
  return static_cast<std::int32_t>(v);
}

// A pixel centre exactly on an edge is covered only by a left edge (going
// down the screen) or a top edge (horizontal, going left), and by an edge of
// length zero, which constrains nothing.
bool TieCovers(std::int64_t dx, std::int64_t dy) { return dy > 0 || (dy == 0 && dx <= 0); }

}  // namespace

std::int32_t OvalVertexCount(double rx, double ry) {
  const double sum = std::fabs(rx) + std::fabs(ry);
  if (!std::isfinite(sum)) return 0;
  // Compared before converting, so a huge sum never meets an int.
  const std::int32_t n = sum >= kMaxOvalVertices
                             ? kMaxOvalVertices
                             : std::max(static_cast<std::int32_t>(sum), kSmallOvalVertices);
  return n - n % 4;
}

SmallOvalOffsets SmallOffsets(double rx, double ry) {
  const double ax = kSubpixels * std::fabs(rx);
  const double ay = kSubpixels * std::fabs(ry);
  return {{static_cast<std::int32_t>(RoundToGrid(ax)), static_cast<std::int32_t>(RoundToGrid(ax * kCos30)),
           static_cast<std::int32_t>(RoundToGrid(ax * 0.5))},
          {static_cast<std::int32_t>(RoundToGrid(ay)), static_cast<std::int32_t>(RoundToGrid(ay * kCos30)),
           static_cast<std::int32_t>(RoundToGrid(ay * 0.5))}};
}

void MakeOvalPolygon(const OvalPlace& place, OvalPolygon* polygon) {
  const double rx = place.radiusX;
  const double ry = place.radiusY;
  polygon->centreX = SnapToGrid(place.centreX);
  polygon->centreY = SnapToGrid(place.centreY);
  const std::int32_t n = OvalVertexCount(rx, ry);
  polygon->x.resize(static_cast<std::size_t>(n));
  polygon->y.resize(static_cast<std::size_t>(n));
  // Vertex k at offset (X, Y) from the centre, Y up the screen.
  const auto put = [polygon](std::size_t k, std::int64_t offsetX, std::int64_t offsetY) {
    polygon->x[k] = polygon->centreX + offsetX;
    polygon->y[k] = polygon->centreY - offsetY;  // y grows down the screen
  };
  if (n == kSmallOvalVertices) {
    const SmallOvalOffsets o = SmallOffsets(rx, ry);
    std::size_t k = 0;
    for (const SmallOvalVertex& v : kSmallOvalVertexTable) {
      put(k++, std::int64_t{v.xSign} * o.x[v.xAt], std::int64_t{v.ySign} * o.y[v.yAt]);
    }
  } else {
    // The first quadrant from the C library; the others are quarter turns
    // of it, so the polygon is exactly symmetric.
    const double ax = kSubpixels * std::fabs(rx);
    const double ay = kSubpixels * std::fabs(ry);
    const std::int32_t quarter = n / 4;
    for (std::int32_t j = 0; j < quarter; ++j) {
      const double angle = 2.0 * std::numbers::pi * j / n;
      const double c = std::cos(angle);
      const double s = std::sin(angle);
      const double unit[4][2] = {{c, s}, {-s, c}, {-c, -s}, {s, -c}};
      for (std::int32_t q = 0; q < 4; ++q) {
        put(static_cast<std::size_t>(q * quarter + j), RoundToGrid(ax * unit[q][0]),
            RoundToGrid(ay * unit[q][1]));
      }
    }
  }
}

bool MakeOvalPolygon(float x, float y, float width, float height, OvalPolygon* polygon) {
  OvalPlace place;
  if (!PlaceOval(x, y, width, height, &place)) return false;
  MakeOvalPolygon(place, polygon);
  return true;
}

void PolygonRows(const OvalPolygon& polygon, std::int32_t height, std::int32_t* first,
                 std::int32_t* last) {
  const auto [low, high] = std::minmax_element(polygon.y.begin(), polygon.y.end());
  // Row r's centres lie at 256 r + 128.
  const Wide top = CeilDiv(Wide{*low} - kSubpixels / 2, kSubpixels);
  const Wide bottom = FloorDiv(Wide{*high} - kSubpixels / 2, kSubpixels);
  *first = ClampToInt(top, 0, height);
  *last = ClampToInt(bottom, -1, height - 1);
}

void CoveredColumns(const OvalPolygon& polygon, std::int32_t row, std::int32_t width,
                    std::int32_t* first, std::int32_t* last) {
  // Column i passes edge A -> B when E(i) = dy (Px - Ax) - dx (Py - Ay) is
  // positive, or zero on an edge whose ties it covers, with Px = 256 i + 128
  // and Py = 256 row + 128. E is linear in i: E(i) = 256 dy i + k.
  const Wide py = Wide{row} * kSubpixels + kSubpixels / 2;
  Wide low = 0;
  Wide high = width - 1;
  const std::size_t n = polygon.x.size();
  for (std::size_t a = 0; a < n && low <= high; ++a) {
    const std::size_t b = a + 1 == n ? 0 : a + 1;
    const std::int64_t dx = polygon.x[b] - polygon.x[a];
    const std::int64_t dy = polygon.y[b] - polygon.y[a];
    const Wide k = Wide{dy} * (kSubpixels / 2 - Wide{polygon.x[a]}) -
                   Wide{dx} * (py - polygon.y[a]);
    const Wide need = TieCovers(dx, dy) ? 0 : 1;  // E(i) >= need
    const Wide slope = Wide{dy} * kSubpixels;
    if (dy > 0) {
      low = std::max(low, CeilDiv(need - k, slope));
    } else if (dy < 0) {
      high = std::min(high, FloorDiv(need - k, slope));
    } else if (k < need) {
      high = low - 1;
    }
  }
  *first = ClampToInt(low, 0, width);
  *last = ClampToInt(high, -1, width - 1);
  if (low > high) {
    *first = 0;
    *last = -1;
  }
}

}  // namespace render
