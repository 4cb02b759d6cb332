// The line a timed run prints, and which heads-up figures go into it.

#include "app/benchmark_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::BenchmarkLine;
using app::BenchmarkResult;
using app::HudFigures;

TEST(BenchmarkReportTest, WritesThePlainLineAndTheJsonObject) {
  struct Case {
    HudFigures hud;
    int width, height;
    const char* renderer;
    const char* plain;
    const char* json;
  };
  const Case cases[] = {
      {{25, 1234}, 1920, 1080, "llvmpipe (LLVM 15.0.6, 256 bits)",
       "particles=1234 fps=25 display=1920x1080 renderer=llvmpipe (LLVM 15.0.6, 256 bits)",
       R"j({"version":"1.1.0","particles":1234,"fps":25,"width":1920,"height":1080,)j"
       R"j("renderer":"llvmpipe (LLVM 15.0.6, 256 bits)"})j"},
      // Negative figures are legal on the heads-up line, and so is the most
      // negative rate (a frame measured at zero time).
      {{-2147483647 - 1, -9}, 800, 600, "R",
       "particles=-9 fps=-2147483648 display=800x600 renderer=R",
       R"j({"version":"1.1.0","particles":-9,"fps":-2147483648,"width":800,"height":600,"renderer":"R"})j"},
      // A renderer's name never breaks the line or the JSON string.
      {{60, 10}, 1, 1, "a \"b\"\\c\nd\te",
       "particles=10 fps=60 display=1x1 renderer=a \"b\"\\c d e",
       R"j({"version":"1.1.0","particles":10,"fps":60,"width":1,"height":1,"renderer":"a \"b\"\\c\u000ad\u0009e"})j"},
  };
  for (const Case& c : cases) {
    const BenchmarkResult result{c.hud, c.width, c.height, c.renderer};
    EXPECT_EQ(BenchmarkLine(result, false, "1.1.0"), c.plain);
    EXPECT_EQ(BenchmarkLine(result, true, "1.1.0"), c.json);
  }
}

// The line drawn after a frame is seen only with the next present: the one
// on screen lags the one drawn last by a frame.
TEST(BenchmarkReportTest, TheLineOnScreenIsTheOneDrawnBeforeTheLatestPresent) {
  app::HudOnScreen hud;
  hud.Presented();  // the first frame shows no line
  EXPECT_FALSE(hud.shown().has_value());
  hud.Drawn({59, 15});
  EXPECT_FALSE(hud.shown().has_value());
  hud.Presented();
  hud.Drawn({30, 12});
  ASSERT_TRUE(hud.shown().has_value());
  EXPECT_EQ(hud.shown()->frameRate, 59);
  EXPECT_EQ(hud.shown()->particles, 15);
  hud.Presented();
  EXPECT_EQ(hud.shown()->particles, 12);
}

}  // namespace
