// The two-dimensional drawing layer: immediate-mode calls recorded into a
// batch, which the GL side (render/draw_gl.h) draws into the canvas.
//
// Coordinates are canvas pixels, (0, 0) at the top-left corner, x to the
// right and y downward, used exactly as given (no half-pixel offset): pixel
// (i, j) has its centre at (i + 1/2, j + 1/2). The current blend mode,
// colour and alpha apply to every shape drawn until they are changed. The
// batch is drawn with as few draw calls as its shapes allow when the blend
// mode changes to a different one, when it is full, and when the owner
// calls Flush (before presenting, clearing or reading the canvas).
//
// Which pixels an oval covers is decided here, by one rule, the same on
// every GL driver (see DrawOval). Rectangles and text are drawn by the GL
// rasteriser, whose rule for them is the same everywhere: a pixel is
// covered when its centre lies inside, and edges on whole pixels (as all
// text has) leave no doubt.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "render/draw_batch.h"

namespace render {

// Where the batch goes, and the canvas that shapes are culled against. The
// GL side sets it in InitDrawing; without one (width and height 0, no draw)
// every shape is culled and flushing only empties the batch.
struct DrawTarget {
  std::int32_t width = 0;
  std::int32_t height = 0;
  float maxPointSize = 0;  // the largest point the driver draws, in pixels
  void (*draw)(const DrawBatch& batch) = nullptr;
};
// Empties the batch first, then records for the new target.
void SetDrawTarget(const DrawTarget& target);
DrawTarget CurrentDrawTarget();

// Back to the layer's defaults: alpha blending, white, fully opaque.
void ResetDrawState();

// Modes 3 (alpha blending) and 4 (additive); any other code is ignored and
// the mode in force stays. Setting the mode in force does nothing.
void SetBlendMode(std::int32_t mode);
// Clamped to 0..1, NaN to 0, held as trunc(alpha * 255).
void SetAlpha(float alpha);
// Each component clamped to 0..255 on its own.
void SetColor(std::int32_t red, std::int32_t green, std::int32_t blue);

// Corners (x, y) and (x + width, y + height). Parts beyond the canvas are
// cut off; a rectangle with a coordinate that is not finite draws nothing.
void DrawRect(float x, float y, float width, float height);

// The oval inscribed in the rectangle of the same arguments, drawn as a
// polygon whose pixels are decided by this rule:
//
// 1. Centre and radii: rx = width / 2, ry = height / 2, cx = x + rx,
//    cy = y + ry, in double. Nothing is drawn when x, y, x + width or
//    y + height (in float) is not finite, or when |cx|, |cy|, |rx| or |ry|
//    exceeds 2^40 pixels.
// 2. Vertex count: n = trunc(|rx| + |ry|), raised to 12 if smaller, capped
//    at 1024, lowered to a multiple of 4. Every oval below 16 pixels in
//    |rx| + |ry| (the particles' 3 x 3, 5 x 5 and 10 x 10) has 12.
// 3. Grid: coordinates are counted in steps of 1/256 pixel. The centre is
//    C = (round(256 cx), round(256 cy)) and vertex k, at the angle
//    360 k / n degrees, is C + (round(256 |rx| cos), -round(256 |ry| sin))
//    (y up the screen), every round() half away from zero, in double. For
//    12 vertices cos and sin are exact: 1, 1/2, 0 and sqrt(3)/2 rounded to
//    double; for more, the first quarter turn's come from the C library
//    and the rest are quarter turns of them, so every polygon is exactly
//    symmetric about its centre.
// 4. Coverage: pixel (i, j), centre P = (256 i + 128, 256 j + 128), is
//    covered when for every edge A -> B (vertex k to vertex k + 1, the last
//    back to the first), with d = B - A,
//        E = d.y (P.x - A.x) - d.x (P.y - A.y)
//    is positive, or is zero and the edge covers its ties: d.y > 0 (a left
//    edge, going down the screen) or d.y = 0 and d.x <= 0 (a top edge going
//    left, or an edge of length zero). Every quantity is an integer, so the
//    test is exact; each covered pixel is drawn once.
//
// The GL side computes step 4 in its shaders in 32-bit integers: a
// 12-vertex oval's offsets are at most 4096 and the pixels it tests lie
// within 17 pixels of C, so no product comes near 2^31. Larger ovals
// are worked out on the CPU in wider integers and drawn as one rectangle
// per row of covered pixels. Ovals that cover no pixel of the canvas are
// culled before they reach the batch.
void DrawOval(float x, float y, float width, float height);

// A convex polygon with corners (xy[0], xy[1]), (xy[2], xy[3]), ..., drawn
// by the GL rasteriser's own rule as a triangle fan. At least 3 corners;
// one that is not finite or beyond 2^22 pixels skips the polygon.
void DrawPolygon(std::span<const float> xy);

// The text in the built-in 8 x 16 font, the first cell's top-left corner at
// (x, y). Characters outside 32..127 are skipped and take no room.
void DrawText(std::string_view text, float x, float y);

// Draws whatever the batch holds and empties it.
void Flush();

// The batch as recorded since the last flush, for tests and benchmarks.
const DrawBatch& CurrentBatch();
// Empties the batch without drawing it.
void DiscardBatch();

}  // namespace render
