// The drawing layer's API side: the current state, culling, and recording
// every shape into the batch in the form the GL side draws it.

#include "render/draw.h"

#include <algorithm>
#include <cmath>

#include "render/font.h"
#include "render/oval_coverage.h"

namespace render {
namespace {

// Polygons handed to the GL rasteriser stay inside this square, where its
// own clipping is exact (llvmpipe clips a polygon from -1e10 to 1e10
// wrongly).
constexpr float kPolygonReach = 4194304.0f;  // 2^22 pixels

struct Layer {
  DrawTarget target;
  DrawBatch batch;
  Vertex current{0, 0, 255, 255, 255, 255};  // colour and alpha; position unused
  OvalPolygon largeOval;                     // scratch for ovals drawn row by row
};

Layer layer;

std::uint8_t ClampComponent(std::int32_t value) {
  return static_cast<std::uint8_t>(std::clamp<std::int32_t>(value, 0, 255));
}

Vertex* BeginPolygon(std::int32_t n) {
  if (!layer.batch.HasRoomForPolygon(n)) Flush();
  return layer.batch.AddPolygon(n);
}

// An axis-aligned rectangle between two corners. One that holds no pixel
// centre of the canvas is culled; the rest is cut to the canvas widened by
// a pixel, which leaves every pixel inside covered exactly as before.
void AddQuad(float x0, float y0, float x1, float y1) {
  const auto width = static_cast<float>(layer.target.width);
  const auto height = static_cast<float>(layer.target.height);
  if (std::max(x0, x1) <= 0.0f || std::min(x0, x1) >= width || std::max(y0, y1) <= 0.0f ||
      std::min(y0, y1) >= height) {
    return;
  }
  x0 = std::clamp(x0, -1.0f, width + 1.0f);
  x1 = std::clamp(x1, -1.0f, width + 1.0f);
  y0 = std::clamp(y0, -1.0f, height + 1.0f);
  y1 = std::clamp(y1, -1.0f, height + 1.0f);
  Vertex* v = BeginPolygon(4);
  const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (int k = 0; k < 4; ++k) {
    v[k] = layer.current;
    v[k].x = corners[k][0];
    v[k].y = corners[k][1];
  }
}

// A 12-vertex oval, which the GL side tests pixel by pixel: as a point
// where the driver draws points that large and the point stays on the
// canvas, else as a quad, which GL clips at the border.
void AddSmallOval(const OvalPlace& place) {
  const SmallOvalOffsets o = SmallOffsets(place.radiusX, place.radiusY);
  OvalInstance oval{};
  oval.centreX = static_cast<std::int32_t>(SnapToGrid(place.centreX));
  oval.centreY = static_cast<std::int32_t>(SnapToGrid(place.centreY));
  for (int k = 0; k < 3; ++k) {
    oval.offsetX[k] = static_cast<std::int16_t>(o.x[k]);
    oval.offsetY[k] = static_cast<std::int16_t>(o.y[k]);
  }
  oval.r = layer.current.r;
  oval.g = layer.current.g;
  oval.b = layer.current.b;
  oval.a = layer.current.a;
  // The square the shaders draw: side ceil(reach / half a pixel) + 1 pixels
  // about C, at least half a pixel wider on each side than any vertex
  // reaches. Its half side is a whole number of grid steps, so the test
  // stays in integers.
  constexpr std::int32_t kHalfPixel = kSubpixels / 2;
  const std::int32_t side = (std::max(o.x[0], o.y[0]) + kHalfPixel - 1) / kHalfPixel + 1;
  oval.side = static_cast<std::uint8_t>(side);
  const std::int64_t half = std::int64_t{kHalfPixel} * side;
  const std::int64_t right = std::int64_t{kSubpixels} * layer.target.width;
  const std::int64_t bottom = std::int64_t{kSubpixels} * layer.target.height;
  const bool point = static_cast<float>(side) <= layer.target.maxPointSize &&
                     oval.centreX - half >= 0 && oval.centreY - half >= 0 &&
                     oval.centreX + half <= right && oval.centreY + half <= bottom;
  if (!layer.batch.HasRoomForOval()) Flush();
  layer.batch.AddOval(point ? RunKind::kOvalPoints : RunKind::kOvalQuads, oval);
}

}  // namespace

void SetDrawTarget(const DrawTarget& target) {
  layer.batch.Clear();
  layer.target = target;
}

DrawTarget CurrentDrawTarget() { return layer.target; }

void ResetDrawState() {
  SetBlendMode(kBlendAlpha);
  SetColor(255, 255, 255);
  SetAlpha(1.0f);
}

void SetBlendMode(std::int32_t mode) {
  if (mode == layer.batch.blendMode()) return;
  if (mode != kBlendAlpha && mode != kBlendAdditive) return;
  Flush();
  layer.batch.set_blendMode(mode);
}

void SetAlpha(float alpha) {
  // The negated test sends NaN to 0 along with the negatives.
  if (!(alpha > 0.0f)) {
    layer.current.a = 0;
  } else if (alpha >= 1.0f) {
    layer.current.a = 255;
  } else {
    // A float times 255 is exact in double, so the truncation sees the true
    // product: 0.5 gives 127, and 0.2f (a little above 0.2) gives 51.
    layer.current.a = static_cast<std::uint8_t>(static_cast<double>(alpha) * 255.0);
  }
}

void SetColor(std::int32_t red, std::int32_t green, std::int32_t blue) {
  layer.current.r = ClampComponent(red);
  layer.current.g = ClampComponent(green);
  layer.current.b = ClampComponent(blue);
}

void DrawRect(float x, float y, float width, float height) {
  const float right = x + width;
  const float bottom = y + height;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(right) ||
      !std::isfinite(bottom)) {
    return;
  }
  AddQuad(x, y, right, bottom);
}

void DrawOval(float x, float y, float width, float height) {
  OvalPlace place;
  if (!PlaceOval(x, y, width, height, &place)) return;
  // No vertex reaches more than 1/256 pixel past the box of the radii, so
  // a box that holds no pixel centre of the canvas has nothing to draw.
  const double ax = std::fabs(place.radiusX);
  const double ay = std::fabs(place.radiusY);
  if (!(place.centreX + ax > 0.0 && place.centreX - ax < layer.target.width &&
        place.centreY + ay > 0.0 && place.centreY - ay < layer.target.height)) {
    return;
  }
  if (OvalVertexCount(place.radiusX, place.radiusY) == kSmallOvalVertices) {
    AddSmallOval(place);
    return;
  }
  MakeOvalPolygon(place, &layer.largeOval);
  ForEachCoveredSpan(layer.largeOval, layer.target.width, layer.target.height,
                     [](std::int32_t row, std::int32_t first, std::int32_t last) {
                       AddQuad(static_cast<float>(first), static_cast<float>(row),
                               static_cast<float>(last + 1), static_cast<float>(row + 1));
                     });
}

void DrawPolygon(std::span<const float> xy) {
  if (xy.size() < 6 || xy.size() / 2 > DrawBatch::kVertexCapacity) return;
  const auto n = static_cast<std::int32_t>(xy.size() / 2);
  for (const float v : xy) {
    if (!(std::fabs(v) <= kPolygonReach)) return;  // NaN fails the test too
  }
  Vertex* v = BeginPolygon(n);
  for (std::int32_t k = 0; k < n; ++k) {
    v[k] = layer.current;
    v[k].x = xy[2 * static_cast<std::size_t>(k)];
    v[k].y = xy[2 * static_cast<std::size_t>(k) + 1];
  }
}

void DrawText(std::string_view text, float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  double cellX = x;
  for (const char ch : text) {
    const int code = static_cast<unsigned char>(ch);
    if (code < font::kFirstCode || code > font::kLastCode) continue;
    // Each run of set pixels in a glyph row is one quad one pixel high: its
    // edges lie on pixel borders when x and y are whole, and a pixel centre
    // is inside exactly one quad whatever the offset, so every set pixel is
    // drawn once and nothing else is touched.
    for (const font::Run& run : font::GlyphRuns(code)) {
      const double left = cellX + run.column;
      const double top = static_cast<double>(y) + run.row;
      AddQuad(static_cast<float>(left), static_cast<float>(top),
              static_cast<float>(left + run.length), static_cast<float>(top + 1.0));
    }
    cellX += font::kGlyphWidth;
  }
}

void Flush() {
  if (layer.batch.empty()) return;
  if (layer.target.draw != nullptr) layer.target.draw(layer.batch);
  layer.batch.Clear();
}

const DrawBatch& CurrentBatch() { return layer.batch; }
void DiscardBatch() { layer.batch.Clear(); }

}  // namespace render
