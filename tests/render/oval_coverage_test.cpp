// The oval coverage rule on the CPU side: the layer's polygon and its row
// spans against the model written from the rule, and hand-worked cases.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/oval_coverage.h"
#include "tests/render/oval_cases.h"
#include "tests/render/oval_model.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;

std::string Describe(float x, float y, float w, float h) {
  return "DrawOval(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) +
         ", " + std::to_string(h) + ")";
}

// The covered pixels as the layer's CPU side finds them, as "column,row".
std::vector<std::string> SpanPixels(float x, float y, float w, float h) {
  std::vector<std::string> pixels;
  render::OvalPolygon polygon;
  if (!render::MakeOvalPolygon(x, y, w, h, &polygon)) return pixels;
  render::ForEachCoveredSpan(polygon, kWidth, kHeight,
                             [&](std::int32_t row, std::int32_t first, std::int32_t last) {
                               for (std::int32_t c = first; c <= last; ++c) {
                                 pixels.push_back(std::to_string(c) + "," + std::to_string(row));
                               }
                             });
  return pixels;
}

std::vector<std::string> ModelPixels(float x, float y, float w, float h) {
  std::vector<std::string> pixels;
  oval_model::ForEachCovered(oval_model::MakePolygon(x, y, w, h), kWidth, kHeight,
                             [&](int column, int row) {
                               pixels.push_back(std::to_string(column) + "," +
                                                std::to_string(row));
                             });
  return pixels;
}

TEST(OvalRule, HandWorkedCasesMatchTheModelAndTheRowSpans) {
  for (const oval_cases::HandCase& c : oval_cases::HandCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ModelPixels(c.x, c.y, c.width, c.height), c.pixels);
    EXPECT_EQ(SpanPixels(c.x, c.y, c.width, c.height), c.pixels);
  }
}

struct CountCase {
  float width, height;
  std::int32_t n;
};

TEST(OvalRule, VertexCount) {
  const CountCase cases[] = {
      {3, 3, 12},        // the particle's inner disc
      {5, 5, 12},        // its outer disc
      {10, 10, 12},      // the heavy bodies' mark
      {31.9f, 0, 12},    // trunc(15.95) = 15: still 12
      {32, 0, 16},       // 16 pixels of |rx| + |ry|: no longer small
      {30, 30, 28},      // 30 -> multiple of 4
      {0, 0, 12},        // nothing to go round, still 12
      {-30, 30, 28},     // the count uses |rx| + |ry|
      {50, 2, 24},       // trunc(26) = 26 -> 24
      {47.9f, 0, 20},    // trunc(23.95) = 23 -> 20
      {2048, 0, 1024},   // the cap
      {1e30f, 1e30f, 1024},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(render::OvalVertexCount(0.5 * c.width, 0.5 * c.height), c.n)
        << c.width << " x " << c.height;
  }
  EXPECT_EQ(render::OvalVertexCount(std::numeric_limits<double>::infinity(), 1), 0);
  EXPECT_EQ(render::OvalVertexCount(std::numeric_limits<double>::quiet_NaN(), 1), 0);
}

// Whether RoundToGrid(v) is v rounded half away from zero, checked against
// the definition rather than the C library's round, which MinGW-w64 gets
// wrong just below a half (round(0.49999999999999994) is 1 there). The
// offset is exact: a correct result lies within a half of v.
::testing::AssertionResult RoundsHalfAwayFromZero(double v) {
  const std::int64_t r = render::RoundToGrid(v);
  const double offset = static_cast<double>(r) - v;
  if (std::fabs(offset) > 0.5 || (std::fabs(offset) == 0.5 && std::fabs(static_cast<double>(r)) < std::fabs(v))) {
    return ::testing::AssertionFailure() << std::setprecision(17) << v << " became " << r;
  }
  return ::testing::AssertionSuccess();
}

// Ties go away from zero, and values just short of a tie stay, at every
// magnitude a grid coordinate can have.
TEST(OvalRule, GridRoundingIsHalfAwayFromZero) {
  const double below = std::nextafter(0.5, 0.0);  // 0.49999999999999994
  const double cases[] = {
      0.0, -0.0, 0.25, -0.75, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 127.5, -127.5,
      below, -below, 1.0 - below,
      1099511627775.5, -1099511627775.5,      // 2^40 - 1/2
      281474976710655.5, -281474976710655.5,  // 2^48 - 1/2
      4503599627370495.5,                     // 2^52 - 1/2, the last half a double holds
      4503599627370497.0, -4503599627370497.0,
  };
  for (const double v : cases) {
    EXPECT_TRUE(RoundsHalfAwayFromZero(v));
  }
  std::mt19937_64 random(5);
  for (int i = 0; i < 100000; ++i) {
    // Random magnitudes up to 2^49, and halves among them.
    const double scale = std::ldexp(1.0, static_cast<int>(random() % 50));
    double v = std::ldexp(static_cast<double>(random() >> 11), -53) * scale;
    if (i % 4 == 0) v = std::floor(v) + 0.5;
    if (i % 2 == 0) v = -v;
    ASSERT_TRUE(RoundsHalfAwayFromZero(v));
  }
}

// The layer's polygon is the model's, vertex for vertex, for ovals of every
// kind: the 12-vertex ones whose offsets the shaders rebuild, and larger.
TEST(OvalRule, PolygonIsTheRulesOnTheGrid) {
  std::mt19937 random(12);
  for (int i = 0; i < 4000; ++i) {
    const float x = static_cast<float>(static_cast<int>(random() % 4000) - 2000) / 7.0f;
    const float y = static_cast<float>(static_cast<int>(random() % 4000) - 2000) / 3.0f;
    const float w = static_cast<float>(static_cast<int>(random() % 2000) - 1000) / 9.0f;
    const float h = i % 2 == 0 ? w : static_cast<float>(random() % 700) / 13.0f;
    render::OvalPolygon polygon;
    ASSERT_TRUE(render::MakeOvalPolygon(x, y, w, h, &polygon));
    const oval_model::Polygon model = oval_model::MakePolygon(x, y, w, h);
    ASSERT_EQ(polygon.x, model.x) << Describe(x, y, w, h);
    ASSERT_EQ(polygon.y, model.y) << Describe(x, y, w, h);
  }
}

TEST(OvalRule, NonFiniteAndOutOfReachOvalsHaveNoPolygon) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float cases[][4] = {
      {nan, 0, 3, 3}, {0, nan, 3, 3}, {0, 0, nan, 3}, {0, 0, 3, inf},
      {3e38f, 0, 3e38f, 3},   // finite corner, infinite far corner
      {2e12f, 0, 3, 3},       // centre beyond 2^40 pixels
      {0, 0, 3e12f, 3},       // radius beyond 2^40 pixels
  };
  for (const auto& c : cases) {
    render::OvalPolygon polygon;
    EXPECT_FALSE(render::MakeOvalPolygon(c[0], c[1], c[2], c[3], &polygon))
        << Describe(c[0], c[1], c[2], c[3]);
  }
  render::OvalPolygon polygon;
  EXPECT_TRUE(render::MakeOvalPolygon(-1e12f, 0, 3, 3, &polygon)) << "within reach";
}

// The row spans of the CPU side against the model, pixel for pixel, for
// ovals of all sizes on, across and off the canvas border.
TEST(OvalRule, RowSpansMatchTheModel) {
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    const float size = static_cast<float>(random() % 1500) / 10.0f;  // 0 .. 150 pixels
    const float w = size;
    const float h = i % 3 == 0 ? size : static_cast<float>(random() % 1000) / 10.0f;
    const float fractions[] = {0.0f, 0.5f, static_cast<float>(random() % 256) / 256.0f,
                               static_cast<float>(random()) / 4294967296.0f};
    const float x = static_cast<float>(static_cast<int>(random() % 400) - 100) - w / 2 +
                    fractions[random() % 4];
    const float y = static_cast<float>(static_cast<int>(random() % 200) - 50) - h / 2 +
                    fractions[random() % 4];
    ASSERT_EQ(SpanPixels(x, y, w, h), ModelPixels(x, y, w, h)) << Describe(x, y, w, h);
  }
}

}  // namespace
