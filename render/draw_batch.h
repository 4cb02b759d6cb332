// The drawing batch: what the drawing layer has recorded since its last
// draw, as the GL side uploads and draws it.
//
// Pure data, no GL, so what a sequence of drawing calls records can be
// tested without a window. Two streams sit side by side: polygons (corners
// carrying colour and alpha, with the indices of a triangle fan over each)
// and ovals (one instance each: snapped centre, vertex offsets, colour and
// alpha). A list of runs keeps the order in which shapes were recorded
// across the two streams, so the GL side draws each run in turn and the
// blending sees the shapes in the order they were drawn. The whole batch
// is drawn under one blend mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace render {

inline constexpr std::int32_t kBlendAlpha = 3;     // src * a + dst * (1 - a)
inline constexpr std::int32_t kBlendAdditive = 4;  // src * a + dst, saturating

// A polygon corner: position in canvas pixels, colour as 8-bit values read
// by GL as normalised unsigned bytes (255 is 1.0 exactly).
struct Vertex {
  float x;
  float y;
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
  std::uint8_t a;
};
static_assert(sizeof(Vertex) == 12, "the GL vertex layout assumes 12 bytes");

// A 12-vertex oval: its centre in grid steps (1/256 pixel), the offsets
// of render/oval_coverage.h's SmallOvalOffsets (each at most 4096), and the
// side in pixels of the square about the centre that the GL side draws it
// as, which holds every pixel the oval covers.
struct OvalInstance {
  std::int32_t centreX;
  std::int32_t centreY;
  std::int16_t offsetX[3];
  std::int16_t offsetY[3];
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
  std::uint8_t a;
  std::uint8_t side;
};
static_assert(sizeof(OvalInstance) == 28, "the GL oval layout assumes 28 bytes");

using VertexIndex = std::uint16_t;

// How a run is drawn: polygons as triangles; ovals as one point each, or as
// one quad each where a point cannot stand in (the point would be larger
// than the driver allows, or would reach past the canvas).
enum class RunKind : std::uint8_t { kPolygons, kOvalPoints, kOvalQuads };

struct Run {
  RunKind kind;
  std::uint32_t first;  // index of the first index (polygons) or oval
  std::uint32_t count;  // indices or ovals
};

class DrawBatch {
 public:
  // Polygon vertices per batch; 16-bit indices address at most this many.
  static constexpr std::int32_t kVertexCapacity = 65536;
  static constexpr std::int32_t kOvalCapacity = 32768;

  DrawBatch();

  // Room for a polygon of n corners (n <= kVertexCapacity) or for one more
  // oval; when there is none the owner draws the batch and empties it.
  bool HasRoomForPolygon(std::int32_t n) const {
    return vertexCount_ + static_cast<std::size_t>(n) <= kVertexCapacity;
  }
  bool HasRoomForOval() const { return ovals_.size() < kOvalCapacity; }

  // Appends a fan over n corners and returns them to be filled in.
  Vertex* AddPolygon(std::int32_t n);
  void AddOval(RunKind kind, const OvalInstance& oval);

  void Clear();
  bool empty() const { return runs_.empty(); }

  std::int32_t blendMode() const { return blendMode_; }
  void set_blendMode(std::int32_t mode) { blendMode_ = mode; }

  std::span<const Vertex> vertices() const { return {vertices_.get(), vertexCount_}; }
  std::span<const VertexIndex> indices() const { return {indices_.get(), indexCount_}; }
  std::span<const OvalInstance> ovals() const { return ovals_; }
  std::span<const Run> runs() const { return runs_; }

 private:
  void Extend(RunKind kind, std::uint32_t first, std::uint32_t count);

  std::unique_ptr<Vertex[]> vertices_;
  std::unique_ptr<VertexIndex[]> indices_;
  std::size_t vertexCount_ = 0;
  std::size_t indexCount_ = 0;
  std::vector<OvalInstance> ovals_;
  std::vector<Run> runs_;
  std::int32_t blendMode_ = kBlendAlpha;
};

}  // namespace render
