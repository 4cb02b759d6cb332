/*
 * Records shapes into vertex and index arrays that are allocated once. The counts say how much of
 * each array is in use. Ovals go into a vector reserved to capacity. Each addition extends the
 * last run when the kind matches. AddPolygon does no bounds check, so callers test
 * HasRoomForPolygon first. Clear resets the counts and keeps the storage.
 */
#include "render/draw_batch.h"

namespace render {

DrawBatch::DrawBatch()
    : vertices_(new Vertex[kVertexCapacity]),
      // A polygon of n corners needs 3 (n - 2) indices, so the index buffer
      // can never fill before the vertex buffer does.
      indices_(new VertexIndex[3 * static_cast<std::size_t>(kVertexCapacity)]) {
  ovals_.reserve(kOvalCapacity);
}

Vertex* DrawBatch::AddPolygon(std::int32_t n) {
  const auto base = static_cast<VertexIndex>(vertexCount_);
  const auto firstIndex = static_cast<std::uint32_t>(indexCount_);
  VertexIndex* index = indices_.get() + indexCount_;
  // Fan example: n = 4 and base 10 give (10,11,12) and (10,12,13), which is 3 (n - 2) = 6 indices.
  for (std::int32_t k = 1; k + 1 < n; ++k) {
    *index++ = base;
    *index++ = static_cast<VertexIndex>(base + k);
    *index++ = static_cast<VertexIndex>(base + k + 1);
  }
  Vertex* first = vertices_.get() + vertexCount_;
  vertexCount_ += static_cast<std::size_t>(n);
  indexCount_ += 3 * static_cast<std::size_t>(n - 2);
  Extend(RunKind::kPolygons, firstIndex, 3 * static_cast<std::uint32_t>(n - 2));
  return first;
}

void DrawBatch::AddOval(RunKind kind, const OvalInstance& oval) {
  Extend(kind, static_cast<std::uint32_t>(ovals_.size()), 1);
  ovals_.push_back(oval);
}

void DrawBatch::Extend(RunKind kind, std::uint32_t first, std::uint32_t count) {
  // A merged run keeps its first shape's start; consecutive shapes of one kind are contiguous in
  // their stream.
  if (!runs_.empty() && runs_.back().kind == kind) {
    runs_.back().count += count;
  } else {
    runs_.push_back({kind, first, count});
  }
}

void DrawBatch::Clear() {
  vertexCount_ = 0;
  indexCount_ = 0;
  ovals_.clear();
  runs_.clear();
}

}  // namespace render
