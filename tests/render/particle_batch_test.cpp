// What FadeFrame and DrawParticle record in the drawing layer's batch. No GL
// is set up, so nothing is drawn and the batch can be inspected.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "render/draw.h"
#include "render/particle_renderer.h"
#include "simulation/particles.h"
#include "simulation/store_snapshot.h"

namespace {

using render::OvalInstance;
using simulation::palette;

// The arguments of every oval a particle asks for, in order.
struct OvalCall {
  float x, y, width, height;
  // The defaulted == compares the four floats exactly, so every expected corner and size below
  // must be the exact float DrawParticleWith passes.
  bool operator==(const OvalCall&) const = default;
};

// Shared by RecordCall and every test: SetUp empties it, and a test that records several particles
// empties it itself between them.
std::vector<OvalCall> calls;

// Given to DrawParticleWith in place of the oval drawer, so calls holds each oval's arguments in
// the order the particle asks for them.
void RecordCall(float x, float y, float width, float height) {
  calls.push_back({x, y, width, height});
}

// Lets gtest print a mismatched call as (x, y, width, height) rather than as raw bytes.
void PrintTo(const OvalCall& c, std::ostream* os) {
  *os << "(" << c.x << ", " << c.y << ", " << c.width << ", " << c.height << ")";
}

// Each test runs against a 1366 x 768 screen with fresh draw state; the store snapshot taken in
// SetUp is restored in TearDown, so positions and colour indices written by one test never reach
// the next.
class ParticleRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = simulation::StoreSnapshot::Take();
    simulation::SetScreenSize(1366, 768);
    render::SetDrawTarget({1366, 768, 64.0f, nullptr});
    render::ResetDrawState();
    calls.clear();
  }
  void TearDown() override {
    render::SetDrawTarget({});
    saved.Restore();
  }

  simulation::StoreSnapshot saved;
};

TEST_F(ParticleRecording, FadeIsHalfAlphaBlackOverTheWholeScreen) {
  // Set to additive first, so the check below shows FadeFrame switching the batch to alpha
  // blending itself.
  render::SetBlendMode(render::kBlendAdditive);
  render::FadeFrame();
  const render::DrawBatch& batch = render::CurrentBatch();
  EXPECT_EQ(batch.blendMode(), render::kBlendAlpha);
  ASSERT_EQ(batch.vertices().size(), 4u);
  const auto v = batch.vertices();
  // Vertices 0 and 2 are opposite corners of the quad; alpha 127 is half of 255 rounded down.
  EXPECT_EQ((std::vector<float>{v[0].x, v[0].y, v[2].x, v[2].y}),
            (std::vector<float>{0, 0, 1366, 768}));
  for (const render::Vertex& p : v) {
    EXPECT_EQ((std::vector<int>{p.r, p.g, p.b, p.a}), (std::vector<int>{0, 0, 0, 127}));
  }
}

// The screen centre is (683, 384) and 100 units give 10 pixels, so the screen point is (693, 379);
// the 3 x 3 disc starts one pixel up and left of it, the 5 x 5 disc two.
TEST_F(ParticleRecording, LightParticleIsTwoAdditiveDiscsAroundItsScreenPoint) {
  simulation::posX[5] = 100.0f;  // 10 pixels right of the centre
  simulation::posY[5] = -50.0f;  // 5 pixels up
  simulation::colorIndex[5] = 3;
  render::DrawParticleWith(5, RecordCall);
  // sx = 693.0000001, sy = 378.9999999: each oval corner rounds to a whole pixel.
  EXPECT_EQ(calls, (std::vector<OvalCall>{{692, 378, 3, 3}, {691, 377, 5, 5}}));

  render::DrawParticle(5);
  const render::DrawBatch& batch = render::CurrentBatch();
  EXPECT_EQ(batch.blendMode(), render::kBlendAdditive);
  ASSERT_EQ(batch.ovals().size(), 2u);
  // Both discs centred at (693.5, 379.5), 256 grid steps to the pixel.
  for (const OvalInstance& o : batch.ovals()) {
    // 693.5 * 256 = 177536 and 379.5 * 256 = 97152: a 3 x 3 oval from corner 692 has its centre
    // half a pixel past the screen point.
    EXPECT_EQ((std::vector<int>{o.centreX, o.centreY}), (std::vector<int>{177536, 97152}));
    // Colour index 3 gives (20, 0, 255); alpha 51 is 0.2 of 255.
    EXPECT_EQ((std::vector<int>{o.r, o.g, o.b, o.a}), (std::vector<int>{20, 0, 255, 51}));
  }
  EXPECT_EQ(batch.ovals()[0].offsetX[0], 384);  // 1.5 pixels
  EXPECT_EQ(batch.ovals()[1].offsetX[0], 640);  // 2.5 pixels
}

// A body at the origin lands on the screen centre (683, 384): the 10 x 10 disc from corner 678 is
// centred there exactly, with offset 1280 = 5 * 256, and its two smaller discs follow as for a
// light particle.
TEST_F(ParticleRecording, HeavyBodiesGetATenPixelDiscCentredOnTheScreenPoint) {
  for (std::int32_t i : {0, 1}) {
    calls.clear();
    simulation::posX[i] = 0.0f;
    simulation::posY[i] = 0.0f;
    simulation::colorIndex[i] = 10;
    render::DrawParticleWith(i, RecordCall);
    EXPECT_EQ(calls, (std::vector<OvalCall>{{678, 379, 10, 10}, {682, 383, 3, 3}, {681, 382, 5, 5}}))
        << "particle " << i;
    // Empties the batch, so ovals()[0] below is this body's own 10 x 10 disc.
    render::DiscardBatch();
    render::DrawParticle(i);
    ASSERT_EQ(render::CurrentBatch().ovals().size(), 3u) << "particle " << i;
    const OvalInstance& heavy = render::CurrentBatch().ovals()[0];
    EXPECT_EQ((std::vector<int>{heavy.centreX, heavy.centreY, heavy.offsetX[0], heavy.offsetY[0]}),
              (std::vector<int>{683 * 256, 384 * 256, 1280, 1280}));
    EXPECT_EQ((std::vector<int>{heavy.r, heavy.g, heavy.b}), (std::vector<int>{255, 20, 20}));
  }
}

TEST_F(ParticleRecording, ScreenPointIsRoundedOnlyWhenPassed) {
  // centreX + posX * viewScale - 1 is carried wide and rounded once. Rounding
  // the product to float first would land on a different float here.
  simulation::centreX = 1;
  simulation::posX[7] = 3.0f;  // 3 * 0.1f = 0.300000004470348358154296875 exactly
  simulation::posY[7] = 0.0f;
  render::DrawParticleWith(7, RecordCall);
  const float wide = static_cast<float>(1.0L + 3.0L * static_cast<long double>(0.1f) - 1.0L);
  const float narrow = (1.0f + 3.0f * 0.1f) - 1.0f;
  // Guards the test itself: if both orders of rounding gave the same float, the next check would
  // pass either way.
  ASSERT_NE(wide, narrow) << "the case no longer tells the two apart";
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].x, wide);
}

// The colour each index gives: palette[3c], palette[c + 1], palette[c + 2],
// every index wrapped into 0..31 toward minus infinity.
struct ColorCase {
  std::int32_t c;
  std::int32_t red, green, blue;  // as looked up, before clamping
};

void PrintTo(const ColorCase& c, std::ostream* os) { *os << "c=" << c.c; }

// Runs each ColorCase on the recording fixture, so the draw half of the test sees the same screen
// and draw state.
class ParticleColors : public ParticleRecording, public ::testing::WithParamInterface<ColorCase> {};

// Checks the raw lookup, then that the first oval's vertex colour is that lookup clamped into
// 0..255; case 7's red of 127255 clamps to 255.
TEST_P(ParticleColors, LookupAndClampedVertexColour) {
  const ColorCase want = GetParam();
  const render::PaletteColor got = render::ParticleColor(want.c);
  EXPECT_EQ((std::vector<int>{got.red, got.green, got.blue}),
            (std::vector<int>{want.red, want.green, want.blue}));

  // Particle 9 at the origin is on screen, so at least one oval is recorded.
  simulation::colorIndex[9] = want.c;
  simulation::posX[9] = 0;
  simulation::posY[9] = 0;
  render::DrawParticle(9);
  ASSERT_FALSE(render::CurrentBatch().ovals().empty());
  const OvalInstance& v = render::CurrentBatch().ovals()[0];
  auto clamp = [](std::int32_t x) { return std::min(std::max(x, 0), 255); };
  EXPECT_EQ((std::vector<int>{v.r, v.g, v.b}),
            (std::vector<int>{clamp(want.red), clamp(want.green), clamp(want.blue)}));
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    TableRange, ParticleColors,
    ::testing::Values(ColorCase{0, 0, 0, 0}, ColorCase{1, 0, 0, 0}, ColorCase{2, 100, 0, 0},
                      ColorCase{3, 20, 0, 255}, ColorCase{4, 20, 255, 100},
                      ColorCase{5, 127, 100, 100}, ColorCase{6, 80, 100, 255},
                      ColorCase{7, 127255, 255, 20}, ColorCase{8, 20, 20, 255},
                      ColorCase{9, 255, 255, 20}, ColorCase{10, 255, 20, 20}));

// Worked in exact arithmetic: for kMax, 3c = 3 * 2^31 - 3 is 29 mod 32 and c + 1 = 2^31 is 0; for
// kMin, 3c = -3 * 2^31 is a multiple of 32, giving 0, and c + 1 gives 1.
INSTANTIATE_TEST_SUITE_P(
    Wrapped, ParticleColors,
    ::testing::Values(
        ColorCase{11, palette[1], palette[12], palette[13]},    // 3c = 33 -> 1
        ColorCase{20, palette[28], palette[21], palette[22]},   // 60 -> 28
        ColorCase{30, palette[26], palette[31], palette[0]},    // c + 2 = 32 -> 0
        ColorCase{31, palette[29], palette[0], palette[1]},     // 93 -> 29
        ColorCase{33, palette[3], palette[2], palette[3]},      // 99 -> 3
        ColorCase{-1, palette[29], palette[0], palette[1]},     // -3 -> 29
        ColorCase{-2, palette[26], palette[31], palette[0]},    // -6 -> 26, -1 -> 31
        ColorCase{-32, palette[0], palette[1], palette[2]},     // -96 -> 0
        ColorCase{kMax, palette[29], palette[0], palette[1]},   // 3c beyond 32 bits
        ColorCase{kMin, palette[0], palette[1], palette[2]}));

// Particles 0 to 3 include both heavy bodies; none of their positions is finite, so none of their
// ovals is recorded.
TEST_F(ParticleRecording, PositionsThatAreNotNumbersDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float positions[][2] = {{nan, 0}, {0, nan}, {inf, 0}, {-inf, -inf}};
  for (int i = 0; i < 4; ++i) {
    simulation::posX[i] = positions[i][0];
    simulation::posY[i] = positions[i][1];
    render::DrawParticle(i);  // 0 and 1 are the heavy bodies: three ovals each
  }
  EXPECT_TRUE(render::CurrentBatch().empty());
  // The batch reports the additive mode even though no oval was added.
  EXPECT_EQ(render::CurrentBatch().blendMode(), render::kBlendAdditive);

  simulation::posX[4] = 3e38f;  // huge but finite: far off any screen
  simulation::posY[4] = 0;
  render::DrawParticle(4);
  EXPECT_TRUE(render::CurrentBatch().empty());

  // After the rejected particles, an ordinary one still records its two discs, so a rejection
  // leaves no state that blocks later drawing.
  simulation::posX[5] = 0;  // and the next particle is recorded as usual
  simulation::posY[5] = 0;
  render::DrawParticle(5);
  EXPECT_EQ(render::CurrentBatch().ovals().size(), 2u);
}

}  // namespace
