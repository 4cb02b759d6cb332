// What drawing calls record in the batch, and when the batch is handed on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "render/draw.h"

namespace {

using render::OvalInstance;
using render::RunKind;
using render::Vertex;

// kNaN and kInf feed the non-finite cases, and every target set here is kWidth by kHeight, so the
// culling and clipping cases below are measured against x from 0 to 200 and y from 0 to 100.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kWidth = 200;
constexpr std::int32_t kHeight = 100;

// What one hand-over carried.
struct FlushRecord {
  std::int32_t blendMode;
  std::vector<Vertex> vertices;
  std::vector<render::VertexIndex> indices;
  std::vector<OvalInstance> ovals;
  std::vector<render::Run> runs;
};

// Global so that Record, a free function given to the draw target, can reach it; each test reads
// it to see how many hand-overs happened and what each carried.
std::vector<FlushRecord> flushes;

// Copies each list out of the batch, so a FlushRecord still holds what was handed over after the
// batch is emptied and refilled.
void Record(const render::DrawBatch& b) {
  flushes.push_back({b.blendMode(),
                     {b.vertices().begin(), b.vertices().end()},
                     {b.indices().begin(), b.indices().end()},
                     {b.ovals().begin(), b.ovals().end()},
                     {b.runs().begin(), b.runs().end()}});
}

// The layer recording for a 200 x 100 canvas whose driver draws points up
// to 64 pixels, every hand-over kept.
class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second clear below drops anything handed over while the target was set or the state
    // reset, so every test starts counting hand-overs from zero.
    flushes.clear();
    render::SetDrawTarget({kWidth, kHeight, 64.0f, Record});
    render::ResetDrawState();
    flushes.clear();
  }
  // An empty target leaves later code drawing into nothing instead of calling Record.
  void TearDown() override { render::SetDrawTarget({}); }

  static const render::DrawBatch& batch() { return render::CurrentBatch(); }
  // Lists the kind of every run in the current batch in order; the placement and ordering tests
  // compare whole lists of kinds.
  static std::vector<RunKind> Kinds() {
    std::vector<RunKind> kinds;
    for (const render::Run& run : batch().runs()) kinds.push_back(run.kind);
    return kinds;
  }
};

// Compares raw bytes rather than fields, so the batch must be unchanged byte for byte, padding
// included.
bool SameBytes(const std::vector<Vertex>& a, std::span<const Vertex> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0;
}

// Every triangle of a fan over the vertices [first, first + n), in order.
void ExpectFan(std::span<const render::VertexIndex> indices, std::size_t at, int first, int n) {
  // n corners make n - 2 triangles of three indices each; for a quad at 0 with first 0 the loop
  // expects (0, 1, 2) then (0, 2, 3).
  ASSERT_GE(indices.size(), at + 3 * static_cast<std::size_t>(n - 2));
  for (int k = 1; k + 1 < n; ++k) {
    const std::size_t t = at + 3 * static_cast<std::size_t>(k - 1);
    EXPECT_EQ(indices[t], first);
    EXPECT_EQ(indices[t + 1], first + k);
    EXPECT_EQ(indices[t + 2], first + k + 1);
  }
}

// Flattens vertices to x, y pairs so whole corner lists compare in one expectation.
std::vector<float> Corners(std::span<const Vertex> v) {
  std::vector<float> xy;
  for (const Vertex& p : v) {
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  return xy;
}

// --- Shapes ----------------------------------------------------------------

TEST_F(Recording, ASmallOvalIsOneInstanceOnTheGrid) {
  render::SetColor(1, 2, 3);
  render::SetAlpha(0.2f);
  render::DrawOval(10.0f, 20.25f, 3.0f, 5.0f);  // centre (11.5, 22.75)
  ASSERT_EQ(batch().ovals().size(), 1u);
  const OvalInstance& o = batch().ovals()[0];
  // Positions are kept in 1/256 pixel: 11.5 * 256 = 2944 and 22.75 * 256 = 5824; alpha 0.2 * 255 =
  // 51 is checked below.
  EXPECT_EQ((std::vector<int>{o.centreX, o.centreY}), (std::vector<int>{2944, 5824}));
  // 256 rx = 384: 384, 384 sqrt(3)/2 = 332.55, 192; 256 ry = 640: 640, 554.26, 320.
  EXPECT_EQ((std::vector<int>{o.offsetX[0], o.offsetX[1], o.offsetX[2]}),
            (std::vector<int>{384, 333, 192}));
  EXPECT_EQ((std::vector<int>{o.offsetY[0], o.offsetY[1], o.offsetY[2]}),
            (std::vector<int>{640, 554, 320}));
  EXPECT_EQ((std::vector<int>{o.r, o.g, o.b, o.a}), (std::vector<int>{1, 2, 3, 51}));
  EXPECT_TRUE(batch().vertices().empty());
}

struct PlacementCase {
  const char* name;
  float x, y, size;
  float maxPointSize;
  // Each case names the run kinds the one oval should produce; an empty list means it was culled.
  std::vector<RunKind> kinds;  // empty: culled
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class OvalPlacement : public Recording, public ::testing::WithParamInterface<PlacementCase> {};

// A point is drawn when its square (side ceil(max offset / 128) + 1 about
// the centre) lies on the canvas and the driver draws points that large.
TEST_P(OvalPlacement, PointQuadRowsOrNothing) {
  const PlacementCase c = GetParam();
  // Replaces the fixture's target so the case's own largest point size is in force.
  render::SetDrawTarget({kWidth, kHeight, c.maxPointSize, Record});
  render::DrawOval(c.x, c.y, c.size, c.size);
  EXPECT_EQ(Kinds(), c.kinds);
}

// Size 10 gives offset 1280, 1280 / 128 + 1 = 11, so a driver limit of 10 forces quads and 11
// allows points; size 3 at 0.5 gives centre (2, 2) and a square of side 4 reaching exactly 0; size
// 40 is drawn as row rectangles.
INSTANTIATE_TEST_SUITE_P(
    Cases, OvalPlacement,
    ::testing::Values(
        PlacementCase{"inside", 50, 50, 3, 64, {RunKind::kOvalPoints}},
        // 3 x 3 at (0, 0): centre (1.5, 1.5), square of side 4 reaches -0.5.
        PlacementCase{"square_over_the_left_edge", 0, 0, 3, 64, {RunKind::kOvalQuads}},
        PlacementCase{"square_just_inside", 0.5f, 0.5f, 3, 64, {RunKind::kOvalPoints}},
        PlacementCase{"across_the_right_edge", 198, 50, 5, 64, {RunKind::kOvalQuads}},
        PlacementCase{"point_larger_than_the_driver_draws", 50, 50, 10, 10,
                      {RunKind::kOvalQuads}},
        PlacementCase{"point_as_large_as_the_driver_draws", 50, 50, 10, 11,
                      {RunKind::kOvalPoints}},
        PlacementCase{"beyond_the_left_edge", -3, 50, 3, 64, {}},
        PlacementCase{"touching_the_bottom_edge_from_below", 50, 100, 3, 64, {}},
        PlacementCase{"far_off", 1e30f, -1e30f, 3, 64, {}},
        PlacementCase{"large_in_rows", 50, 20, 40, 64, {RunKind::kPolygons}}));

TEST_F(Recording, ALargeOvalIsOneRectangleOnWholePixelsPerRow) {
  // Centre (70, 40), radius 20: rows 20 to 59, one quad of whole pixels each, so left plus right
  // edge is always 140.
  render::DrawOval(50, 20, 40, 40);  // 40 rows of covered pixels
  const auto v = batch().vertices();
  ASSERT_EQ(v.size(), 4u * 40u);
  for (std::size_t q = 0; q < 40; ++q) {
    const Vertex* r = &v[4 * q];
    EXPECT_EQ(r[0].y, 20.0f + static_cast<float>(q));
    EXPECT_EQ(r[2].y, r[0].y + 1);
    EXPECT_EQ(r[0].x, std::floor(r[0].x));
    EXPECT_EQ(r[2].x, std::floor(r[2].x));
    EXPECT_EQ(r[0].x + r[2].x, 140.0f) << "symmetric about x = 70, row " << q;
    // Each row's quad has its own four vertices and six indices, so row q's fan starts at index 6q
    // and vertex 4q.
    ExpectFan(batch().indices(), 6 * q, static_cast<int>(4 * q), 4);
  }
}

TEST_F(Recording, RectCornersGoClockwiseFromTheGivenOne) {
  // A negative height is kept as given: corners run from (1.5, 8) to x + 3, then to y - 4, then
  // back to x = 1.5.
  render::DrawRect(1.5f, 8.0f, 3.0f, -4.0f);
  EXPECT_EQ(Corners(batch().vertices()),
            (std::vector<float>{1.5f, 8.0f, 4.5f, 8.0f, 4.5f, 4.0f, 1.5f, 4.0f}));
  ExpectFan(batch().indices(), 0, 0, 4);
}

TEST_F(Recording, RectsAreCutToTheCanvasWidenedByAPixelOrCulled) {
  // The huge rectangle is cut to -1 .. 201 across and to 101 down, the canvas widened by one pixel
  // on each side.
  render::DrawRect(-1e30f, 5, 2e30f, 3e30f);
  EXPECT_EQ(Corners(batch().vertices()),
            (std::vector<float>{-1, 5, kWidth + 1, 5, kWidth + 1, kHeight + 1, -1, kHeight + 1}));
  // Each of the next four calls must be culled, so the batch is emptied first to show that nothing
  // at all is added.
  render::DiscardBatch();
  render::DrawRect(-5, 0, 5, 10);    // ends on the left edge: no pixel centre inside
  render::DrawRect(kWidth, 0, 5, 10);
  render::DrawRect(0, -3, 10, 2.5f);
  render::DrawText("A", 1e30f, 1e30f);
  EXPECT_TRUE(batch().empty());
}

TEST_F(Recording, PolygonsAreFansAndSkipCornersOutOfReach) {
  const float triangle[] = {1, 1, 5, 1, 3, 4};
  const float pentagon[] = {10, 10, 14, 10, 15, 13, 12, 15, 9, 13};
  render::DrawPolygon(triangle);
  render::DrawPolygon(pentagon);
  // Triangle and pentagon give 3 + 5 vertices; the pentagon's fan starts at index 3, after the
  // triangle's one triangle, with its first vertex 3.
  ASSERT_EQ(batch().vertices().size(), 8u);
  ExpectFan(batch().indices(), 0, 0, 3);
  ExpectFan(batch().indices(), 3, 3, 5);
  // A NaN, a coordinate of 5e6 and an infinity each reject the whole polygon, as does a span of
  // only two corners.
  const float bad[][6] = {{kNaN, 0, 1, 0, 0, 1}, {0, 0, 5e6f, 0, 0, 1}, {0, 0, 1, 0, 0, kInf}};
  for (const auto& xy : bad) render::DrawPolygon(xy);
  render::DrawPolygon(std::span<const float>(triangle, 4));  // two corners
  EXPECT_EQ(batch().vertices().size(), 8u);
}

// --- Colour and alpha ------------------------------------------------------

struct AlphaCase {
  float alpha;
  // The alpha byte stored in every vertex and oval once the case's float is set.
  std::uint8_t held;
};

void PrintTo(const AlphaCase& c, std::ostream* os) { *os << std::setprecision(9) << c.alpha; }

class AlphaClamp : public Recording, public ::testing::WithParamInterface<AlphaCase> {};

// Alpha becomes a byte by truncating alpha * 255 after clamping to 0 .. 1: 0.5 gives 127.5 and so
// 127, 0.99999994 gives just under 255 and so 254, and NaN of either sign gives 0.
TEST_P(AlphaClamp, EveryLaterShapeCarriesTruncatedAlpha) {
  render::SetAlpha(GetParam().alpha);
  render::DrawRect(0, 0, 1, 1);
  render::DrawOval(50, 50, 3, 3);
  for (const Vertex& v : batch().vertices()) EXPECT_EQ(v.a, GetParam().held);
  EXPECT_EQ(batch().ovals()[0].a, GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(Values, AlphaClamp,
                         ::testing::Values(AlphaCase{0.5f, 127}, AlphaCase{0.2f, 51},
                                           AlphaCase{1.0f, 255}, AlphaCase{0.0f, 0},
                                           AlphaCase{1.5f, 255}, AlphaCase{-0.1f, 0},
                                           AlphaCase{kNaN, 0}, AlphaCase{-kNaN, 0},
                                           AlphaCase{kInf, 255}, AlphaCase{-kInf, 0},
                                           AlphaCase{0.99999994f, 254}));

TEST_F(Recording, ColourComponentsAreClampedOnTheirOwnWithoutWrapping) {
  // Each component is clamped to 0 .. 255 by itself: 300 gives 255, -5 gives 0 and 127255 gives
  // 255, not its low byte.
  render::SetColor(300, -5, 127255);
  render::DrawRect(0, 0, 1, 1);
  // The lowest int32 must clamp to 0 too; v[4] below is this second rectangle's first vertex.
  render::SetColor(std::numeric_limits<std::int32_t>::min(), 255, 0);
  render::DrawRect(0, 0, 1, 1);
  const auto v = batch().vertices();
  EXPECT_EQ((std::vector<int>{v[0].r, v[0].g, v[0].b}), (std::vector<int>{255, 0, 255}));
  EXPECT_EQ((std::vector<int>{v[4].r, v[4].g, v[4].b}), (std::vector<int>{0, 255, 0}));
}

TEST_F(Recording, ColourAlphaAndModeLeaveEachOtherAlone) {
  render::SetColor(1, 2, 3);
  render::SetAlpha(0.2f);
  // The batch is still empty here, so switching mode hands nothing over; setting the colour again
  // keeps the alpha of 0.2.
  render::SetBlendMode(render::kBlendAdditive);
  render::SetColor(4, 5, 6);
  render::DrawRect(0, 0, 1, 1);
  render::SetAlpha(0.5f);
  render::DrawRect(0, 0, 1, 1);
  const auto v = batch().vertices();
  EXPECT_EQ((std::vector<int>{v[0].r, v[0].g, v[0].b, v[0].a}), (std::vector<int>{4, 5, 6, 51}));
  EXPECT_EQ((std::vector<int>{v[4].r, v[4].g, v[4].b, v[4].a}), (std::vector<int>{4, 5, 6, 127}));
  EXPECT_EQ(batch().blendMode(), render::kBlendAdditive);
  // Resetting restores white, full alpha and alpha blending, as the next rectangle shows.
  render::ResetDrawState();
  render::DrawRect(0, 0, 1, 1);
  const Vertex& reset = batch().vertices()[0];
  EXPECT_EQ((std::vector<int>{batch().blendMode(), reset.r, reset.g, reset.b, reset.a}),
            (std::vector<int>{render::kBlendAlpha, 255, 255, 255, 255}));
}

// --- When the batch is handed on -------------------------------------------

TEST_F(Recording, ShapesKeepTheColourTheyWereMadeWithAndTheirOrder) {
  render::SetColor(10, 20, 30);
  render::DrawRect(0, 0, 1, 1);
  render::SetColor(40, 50, 60);
  render::DrawOval(50, 50, 3, 3);
  // Across the left border the oval cannot be a point, so it starts its own quad run between the
  // two point runs.
  render::DrawOval(-1, 50, 3, 3);   // across the border: a quad
  render::DrawOval(60, 50, 5, 5);
  render::DrawRect(2, 2, 1, 1);
  EXPECT_TRUE(flushes.empty());
  EXPECT_EQ(Kinds(), (std::vector<RunKind>{RunKind::kPolygons, RunKind::kOvalPoints,
                                           RunKind::kOvalQuads, RunKind::kOvalPoints,
                                           RunKind::kPolygons}));
  const auto runs = batch().runs();
  // first counts into the list each run reads: ovals 0, 1 and 2 for the oval runs, and index 6 for
  // the second rectangle, after the first rectangle's six indices.
  EXPECT_EQ((std::vector<std::uint32_t>{runs[1].first, runs[2].first, runs[3].first, runs[4].first}),
            (std::vector<std::uint32_t>{0, 1, 2, 6}));
  EXPECT_EQ(batch().vertices()[0].r, 10);
  EXPECT_EQ(batch().vertices()[4].r, 40);
  for (const OvalInstance& o : batch().ovals()) EXPECT_EQ(o.r, 40);
  // The second rectangle's fan starts at its own first vertex.
  ExpectFan(batch().indices(), 6, 4, 4);
}

TEST_F(Recording, OnlyADifferentBlendModeFlushes) {
  render::DrawRect(0, 0, 1, 1);
  // Neither the mode already in force nor a value that is no mode causes a hand-over.
  render::SetBlendMode(render::kBlendAlpha);  // already in force
  render::SetBlendMode(7);                    // not a mode: ignored
  EXPECT_TRUE(flushes.empty());
  EXPECT_EQ(batch().blendMode(), render::kBlendAlpha);

  // A real change hands on what was recorded, under the mode it was recorded with, and leaves an
  // empty batch.
  render::SetBlendMode(render::kBlendAdditive);
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_EQ(flushes[0].blendMode, render::kBlendAlpha);  // drawn under the mode it was recorded in
  EXPECT_EQ(flushes[0].vertices.size(), 4u);
  EXPECT_TRUE(batch().empty());

  render::DrawOval(50, 50, 3, 3);
  render::SetBlendMode(render::kBlendAdditive);
  EXPECT_EQ(flushes.size(), 1u);
  // Flush hands on a non-empty batch even with no mode change.
  render::Flush();
  ASSERT_EQ(flushes.size(), 2u);
  EXPECT_EQ(flushes[1].blendMode, render::kBlendAdditive);
  EXPECT_EQ(flushes[1].ovals.size(), 1u);
}

TEST_F(Recording, AnEmptyBatchIsNeverHandedOn) {
  render::SetBlendMode(render::kBlendAdditive);
  render::SetBlendMode(render::kBlendAlpha);
  render::Flush();
  EXPECT_TRUE(flushes.empty());
  EXPECT_EQ(batch().blendMode(), render::kBlendAlpha);
}

TEST_F(Recording, AFullBatchIsHandedOnBeforeTheShapeThatDoesNotFit) {
  // Exactly kOvalCapacity ovals fit; each gets a red of k % 256 so the last one can be told apart
  // in the hand-over.
  for (std::int32_t k = 0; k < render::DrawBatch::kOvalCapacity; ++k) {
    render::SetColor(k % 256, 0, 0);
    render::DrawOval(static_cast<float>(10 + k % 100), 50, 3, 3);
  }
  EXPECT_TRUE(flushes.empty());
  render::SetColor(1, 2, 3);
  // The oval that does not fit triggers the hand-over first and then starts the new batch alone,
  // keeping its own colour.
  render::DrawOval(50, 50, 5, 5);
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_EQ(flushes[0].ovals.size(), static_cast<std::size_t>(render::DrawBatch::kOvalCapacity));
  EXPECT_EQ(flushes[0].ovals.back().r, (render::DrawBatch::kOvalCapacity - 1) % 256);
  ASSERT_EQ(batch().ovals().size(), 1u);
  EXPECT_EQ(batch().ovals()[0].r, 1);

  // Polygons: 16384 one-pixel rectangles fill the 65536 vertices exactly.
  render::DiscardBatch();
  flushes.clear();
  // kVertexCapacity / 4 rectangles fill the vertices exactly, with no hand-over yet.
  for (int k = 0; k < render::DrawBatch::kVertexCapacity / 4; ++k) render::DrawRect(1, 1, 1, 1);
  EXPECT_TRUE(flushes.empty());
  render::DrawRect(2, 2, 1, 1);
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_EQ(flushes[0].vertices.size(), static_cast<std::size_t>(render::DrawBatch::kVertexCapacity));
  // Every index of the full batch must point inside its own vertices.
  for (render::VertexIndex index : flushes[0].indices) ASSERT_LT(index, flushes[0].vertices.size());
  ASSERT_EQ(batch().vertices().size(), 4u);
  ExpectFan(batch().indices(), 0, 0, 4);  // a fresh buffer, indexed from 0
}

TEST_F(Recording, WithoutATargetEverythingIsCulledAndFlushingDropsNothingVisible) {
  // With no target every shape is culled, so Flush finds an empty batch and never calls Record.
  render::SetDrawTarget({});
  render::DrawRect(0, 0, 10, 10);
  render::DrawOval(1, 1, 3, 3);
  EXPECT_TRUE(batch().empty());
  render::Flush();
  EXPECT_TRUE(flushes.empty());
}

// --- Coordinates that are not numbers, or huge -----------------------------

struct BadShape {
  const char* name;
  bool oval;
  float x, y, width, height;
};

void PrintTo(const BadShape& s, std::ostream* os) { *os << s.name; }

class NonFiniteShape : public Recording, public ::testing::WithParamInterface<BadShape> {};

TEST_P(NonFiniteShape, RecordsNothingAndLeavesTheBatchIntact) {
  // An oval and a rectangle are recorded first so the test can show a rejected shape changes none
  // of them and hands nothing over.
  const BadShape s = GetParam();
  render::SetColor(9, 8, 7);
  render::DrawOval(1, 2, 3, 3);
  render::DrawRect(4, 5, 6, 7);
  const std::vector<Vertex> before(batch().vertices().begin(), batch().vertices().end());
  const std::size_t indicesBefore = batch().indices().size();
  const std::size_t ovalsBefore = batch().ovals().size();

  if (s.oval) {
    render::DrawOval(s.x, s.y, s.width, s.height);
  } else {
    render::DrawRect(s.x, s.y, s.width, s.height);
  }
  EXPECT_TRUE(flushes.empty());
  EXPECT_TRUE(SameBytes(before, batch().vertices()));
  EXPECT_EQ(batch().indices().size(), indicesBefore);
  EXPECT_EQ(batch().ovals().size(), ovalsBefore);

  // A rejected shape leaves no state behind: the next rectangle adds its usual four vertices.
  render::DrawRect(0, 0, 1, 1);  // drawing goes on as before
  EXPECT_EQ(batch().vertices().size(), before.size() + 4);
}

// The far-corner cases have finite inputs whose sum overflows float, for example 3e38 + 3e38.
INSTANTIATE_TEST_SUITE_P(
    Shapes, NonFiniteShape,
    ::testing::Values(BadShape{"OvalNaNX", true, kNaN, 0, 3, 3},
                      BadShape{"OvalNaNY", true, 0, kNaN, 3, 3},
                      BadShape{"OvalNaNWidth", true, 0, 0, kNaN, 3},
                      BadShape{"OvalInfiniteX", true, kInf, 0, 3, 3},
                      BadShape{"OvalInfiniteHeight", true, 0, 0, 3, -kInf},
                      BadShape{"OvalFarCornerOverflows", true, 3e38f, 0, 3e38f, 3},
                      BadShape{"OvalBeyondReach", true, -2e12f, -2e12f, 4e12f, 4e12f},
                      BadShape{"RectNaNX", false, kNaN, 0, 3, 3},
                      BadShape{"RectNaNHeight", false, 0, 0, 3, kNaN},
                      BadShape{"RectInfiniteWidth", false, 0, 0, kInf, 3},
                      BadShape{"RectFarCornerOverflows", false, 0, -3e38f, 1, -3e38f}));

TEST_F(Recording, AHugeOvalOverTheCanvasIsOneFullRowPerCanvasRow) {
  // Each canvas row lies wholly inside the oval, so each becomes a quad from x 0 to 200 and the
  // rows stop at the canvas, 100 in all.
  render::DrawOval(-1e7f, -1e7f, 2e7f + kWidth, 2e7f + kHeight);
  const auto v = batch().vertices();
  ASSERT_EQ(v.size(), 4u * kHeight);
  for (std::size_t q = 0; q < kHeight; ++q) {
    EXPECT_EQ((std::vector<float>{v[4 * q].x, v[4 * q].y, v[4 * q + 2].x, v[4 * q + 2].y}),
              (std::vector<float>{0, static_cast<float>(q), kWidth, static_cast<float>(q + 1)}));
  }
}

// --- Text ------------------------------------------------------------------

TEST_F(Recording, CharactersOutsideTheFontTakeNoRoom) {
  render::DrawText("Hi!", 3, 4);
  const std::vector<Vertex> plain(batch().vertices().begin(), batch().vertices().end());
  render::DiscardBatch();
  // The seven characters here are "Hi!" plus bytes outside the font; the vertices must match "Hi!"
  // byte for byte, so those bytes neither draw nor move the characters after them.
  render::DrawText(std::string("\x01H\ni\x80!\xff", 7), 3, 4);
  EXPECT_TRUE(SameBytes(plain, batch().vertices()));
}

TEST_F(Recording, TextCellsStandEightPixelsApartWithinSixteenRows) {
  render::DrawText("W_W", 10, 20);  // '_' reaches the last column of its cell
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (const Vertex& v : batch().vertices()) {
    left = std::min(left, v.x);
    right = std::max(right, v.x);
    top = std::min(top, v.y);
    bottom = std::max(bottom, v.y);
  }
  EXPECT_EQ(left, 10.0f);
  // Cells start 8 pixels apart, so the third 'W' starts at 26; its last column is 6, giving a
  // right edge of 33.
  EXPECT_EQ(right, 10.0f + 8 * 2 + 7);  // the third 'W' ends at its column 6
  EXPECT_GE(top, 20.0f);
  EXPECT_LE(bottom, 36.0f);
  render::DiscardBatch();
  // Spaces set no pixels and record no vertices.
  render::DrawText("   ", 0, 0);
  EXPECT_TRUE(batch().empty());
}

}  // namespace
