// The one line a timed run (--benchmark) prints at its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The two figures of a heads-up line.
struct HudFigures {
  std::int32_t frameRate = 0;
  std::int32_t particles = 0;
};

// Which heads-up line is on screen. The line drawn after a frame reaches the
// screen only with the next present, so the one showing is always the line
// drawn before the latest present, not the latest drawn.
class HudOnScreen {
 public:
  void Drawn(HudFigures figures) { drawn_ = figures; }
  void Presented() { shown_ = drawn_; }
  // Empty until a present has shown a line.
  const std::optional<HudFigures>& shown() const { return shown_; }

 private:
  std::optional<HudFigures> drawn_;
  std::optional<HudFigures> shown_;
};

struct BenchmarkResult {
  HudFigures hud;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string renderer;
};

// Without a newline. Plain:
//   particles=1234 fps=25 display=1920x1080 renderer=NAME
// (the renderer last, as it holds spaces); JSON:
//   {"version":"1.2.0","particles":1234,"fps":25,"width":1920,"height":1080,"renderer":"NAME"}
// Control characters in the renderer's name never break the line.
std::string BenchmarkLine(const BenchmarkResult& result, bool json, std::string_view version);

}  // namespace app
