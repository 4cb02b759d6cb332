// Ovals as the GL side draws them, against the model of the coverage rule,
// pixel for pixel: thousands of random ovals of the particles' three sizes
// and larger ones, at whole, half and other fractional positions, inside,
// across and beyond the canvas border.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/oval_cases.h"
#include "tests/render/oval_model.h"
#include "tests/render/pixel_canvas.h"

namespace {

using namespace render_test;

struct Oval {
  float x, y, w, h;
  Rgb color;
};

std::string Describe(const Oval& o) {
  std::ostringstream s;
  s.precision(9);
  s << "DrawOval(" << o.x << ", " << o.y << ", " << o.w << ", " << o.h << ")";
  return s.str();
}

// Sizes: the particles' discs, a 12-vertex oval near the largest that goes
// to the shaders, and ovals the CPU side works out row by row.
std::vector<Oval> RandomOvals(std::uint32_t seed, int count) {
  const float sizes[][2] = {{3, 3}, {5, 5}, {10, 10}, {21.5f, 9.25f}, {37, 23}, {61.3f, 61.3f}};
  std::mt19937 random(seed);
  std::vector<Oval> ovals;
  for (int i = 0; i < count; ++i) {
    const auto& size = sizes[random() % 6];
    const float fraction[] = {0.0f, 0.5f, static_cast<float>(random() % 256) / 256.0f,
                              static_cast<float>(random()) / 4294967296.0f};
    // Centres from 20 pixels left of (above) the canvas to 20 beyond it.
    const float cx = static_cast<float>(static_cast<int>(random() % (kWidth + 40)) - 20) +
                     fraction[random() % 4];
    const float cy = static_cast<float>(static_cast<int>(random() % (kHeight + 40)) - 20) +
                     fraction[random() % 4];
    ovals.push_back({cx - size[0] / 2, cy - size[1] / 2, size[0], size[1],
                     {static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                      static_cast<int>(random() % 256)}});
  }
  return ovals;
}

class OvalPixels : public PixelCanvas {
 protected:
  void TearDown() override {
    render::SetDrawTarget(saved_);
    PixelCanvas::TearDown();
  }
  void SetUp() override {
    PixelCanvas::SetUp();
    saved_ = render::CurrentDrawTarget();
  }

  // Every oval as one point at most this large: 1 sends every oval the
  // shaders draw down the quad path.
  void LimitPointSize(float size) {
    render::DrawTarget target = saved_;
    target.maxPointSize = size;
    render::SetDrawTarget(target);
  }

  // Draws the ovals additively, each adding `step(oval)` to the pixels it
  // covers, and compares the canvas with the model's sum. Returns the
  // number of pixels that differ; on a difference, names the first oval
  // that alone draws other pixels than the model.
  template <typename Step>
  int CompareWithModel(const std::vector<Oval>& ovals, float alpha, Step step) {
    render::SetBlendMode(render::kBlendAdditive);
    render::SetAlpha(alpha);
    std::vector<Rgb> want(static_cast<std::size_t>(kWidth) * kHeight, Rgb{0, 0, 0});
    for (const Oval& o : ovals) {
      render::SetColor(o.color[0], o.color[1], o.color[2]);
      render::DrawOval(o.x, o.y, o.w, o.h);
      const Rgb add = step(o);
      oval_model::ForEachCovered(oval_model::MakePolygon(o.x, o.y, o.w, o.h), kWidth, kHeight,
                                 [&](int column, int row) {
                                   Rgb& p = want[static_cast<std::size_t>(row) * kWidth + column];
                                   for (int c = 0; c < 3; ++c) p[c] = std::min(255, p[c] + add[c]);
                                 });
    }
    const std::vector<std::uint8_t> got = ReadAll();
    int wrong = 0;
    std::string first;
    for (int row = 0; row < kHeight; ++row) {
      for (int column = 0; column < kWidth; ++column) {
        const Rgb want_here = want[static_cast<std::size_t>(row) * kWidth + column];
        const Rgb got_here = At(got, column, row);
        if (got_here != want_here && wrong++ == 0) {
          first = Cell(column, row) + " reads " + std::to_string(got_here[0]) + "," +
                  std::to_string(got_here[1]) + "," + std::to_string(got_here[2]) +
                  ", the model says " + std::to_string(want_here[0]) + "," +
                  std::to_string(want_here[1]) + "," + std::to_string(want_here[2]);
        }
      }
    }
    if (wrong > 0) ADD_FAILURE() << wrong << " pixels differ, first " << first << "; "
                                 << FirstOvalThatDiffers(ovals);
    return wrong;
  }

  static std::string FirstOvalThatDiffers(const std::vector<Oval>& ovals) {
    for (const Oval& o : ovals) {
      Fill(0, 0, 0);
      render::SetBlendMode(render::kBlendAdditive);
      render::SetAlpha(1.0f);
      render::SetColor(255, 255, 255);
      render::DrawOval(o.x, o.y, o.w, o.h);
      const std::vector<bool> want = [&] {
        std::vector<bool> covered(static_cast<std::size_t>(kWidth) * kHeight, false);
        oval_model::ForEachCovered(oval_model::MakePolygon(o.x, o.y, o.w, o.h), kWidth, kHeight,
                                   [&](int column, int row) {
                                     covered[static_cast<std::size_t>(row) * kWidth + column] = true;
                                   });
        return covered;
      }();
      const std::vector<std::uint8_t> got = ReadAll();
      for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
          const bool drawn = At(got, column, row)[0] != 0;
          if (drawn != want[static_cast<std::size_t>(row) * kWidth + column]) {
            return Describe(o) + " alone: pixel " + Cell(column, row) +
                   (drawn ? " drawn, the model leaves it" : " left, the model covers it");
          }
        }
      }
    }
    return "no oval differs alone (an ordering or blending fault)";
  }

  render::DrawTarget saved_;
};

// Colour 1, alpha 1: each oval adds exactly 1 to every pixel it covers, so
// the canvas counts the ovals over each pixel (and a pixel covered twice by
// one oval would show).
Rgb CountOne(const Oval&) { return {1, 1, 1}; }

TEST_F(OvalPixels, CoverageCountsMatchTheModel) {
  std::vector<Oval> ovals = RandomOvals(1, 4000);
  for (Oval& o : ovals) o.color = {1, 1, 1};
  EXPECT_EQ(CompareWithModel(ovals, 1.0f, CountOne), 0);
}

TEST_F(OvalPixels, CoverageCountsMatchTheModelWithQuadsForEveryOval) {
  LimitPointSize(1.0f);
  std::vector<Oval> ovals = RandomOvals(2, 4000);
  for (Oval& o : ovals) o.color = {1, 1, 1};
  EXPECT_EQ(CompareWithModel(ovals, 1.0f, CountOne), 0);
}

// Alpha 0.2 (51) over black: an oval adds round(component / 5) to each
// covered pixel, saturating at 255.
TEST_F(OvalPixels, ColoursMatchTheModel) {
  const std::vector<Oval> ovals = RandomOvals(3, 1500);
  EXPECT_EQ(CompareWithModel(ovals, 0.2f,
                             [](const Oval& o) {
                               return Rgb{(o.color[0] * 51 + 127) / 255,
                                          (o.color[1] * 51 + 127) / 255,
                                          (o.color[2] * 51 + 127) / 255};
                             }),
            0);
}

TEST_F(OvalPixels, HandWorkedCases) {
  for (const float pointLimit : {256.0f, 1.0f}) {
    LimitPointSize(pointLimit);
    for (const oval_cases::HandCase& c : oval_cases::HandCases()) {
      DrawWhiteOvalOnBlack(c.x, c.y, c.width, c.height, 1.0f);
      EXPECT_EQ(PixelsNot(ReadAll(), {0, 0, 0}), c.pixels)
          << c.name << (pointLimit == 1.0f ? ", as a quad" : ", as a point");
    }
  }
}

}  // namespace
