// The cost of one frame's drawing: the fade and every particle's discs.
//
// RecordFrame times only the CPU side, recording into the batch with no GL
// behind it (full batches are dropped). DrawFrame adds the GL side on Mesa's
// llvmpipe at 1366 x 768: the same recording, the uploads and draw calls,
// and gl::Finish so the rasteriser's work is inside the measured time.
// DrawFramePolygons draws the same frame with every disc as a 12-vertex
// polygon, a triangle fan for the rasteriser, for comparison. There is no
// window, so nothing is presented.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "render/canvas.h"
#include "render/draw.h"
#include "render/draw_gl.h"
#include "render/gl.h"
#include "render/particle_renderer.h"
#include "simulation/particles.h"

#if GRAVITY_BENCH_GL
#include "platform/keep_freed_memory.h"
#include "tests/support/gl_test_context.h"
#endif

namespace {

constexpr std::int32_t kScreenWidth = 1366;
constexpr std::int32_t kScreenHeight = 768;

// The cloud as it starts: every particle near the screen centre.
void PrepareStore() {
  simulation::SetScreenSize(kScreenWidth, kScreenHeight);
  simulation::BuildParticleStore();
}

void RecordFrame(std::int32_t count, render::OvalFunction oval) {
  render::FadeFrame();
  for (std::int32_t i = 0; i < count; ++i) render::DrawParticleWith(i, oval);
}

// An oval as a 12-vertex polygon: vertex k at 30k degrees about the centre,
// y up the screen, handed to the rasteriser as a fan.
void DrawOvalAsPolygon(float x, float y, float width, float height) {
  static const auto unit = [] {
    std::array<double, 24> table{};
    for (int k = 0; k < 12; ++k) {
      table[2 * k] = std::cos(std::numbers::pi * k / 6);
      table[2 * k + 1] = std::sin(std::numbers::pi * k / 6);
    }
    return table;
  }();
  const double rx = 0.5 * width;
  const double ry = 0.5 * height;
  const double cx = x + rx;
  const double cy = y + ry;
  std::array<float, 24> xy;
  for (int k = 0; k < 12; ++k) {
    xy[2 * k] = static_cast<float>(cx + rx * unit[2 * k]);
    xy[2 * k + 1] = static_cast<float>(cy - ry * unit[2 * k + 1]);
  }
  render::DrawPolygon(xy);
}

void BM_RecordFrame(benchmark::State& state) {
  PrepareStore();
  render::ShutdownDrawing();  // no GL: full batches are dropped, not drawn
  render::SetDrawTarget({kScreenWidth, kScreenHeight, 255.0f, nullptr});
  const auto count = static_cast<std::int32_t>(state.range(0));
  std::size_t ovals = 0;
  for (auto _ : state) {
    RecordFrame(count, render::DrawOval);
    ovals = render::CurrentBatch().ovals().size();
    benchmark::DoNotOptimize(render::CurrentBatch().ovals().data());
    render::DiscardBatch();
  }
  state.counters["ovals"] = static_cast<double>(ovals);
  state.counters["particles"] = static_cast<double>(count);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RecordFrame)->Arg(1000)->Arg(7500)->Unit(benchmark::kMicrosecond);

// The heads-up line's two texts: every run of set pixels in a glyph row is
// one quad, so this is the price of drawing text without a font texture.
void BM_RecordHudText(benchmark::State& state) {
  render::ShutdownDrawing();
  render::SetDrawTarget({kScreenWidth, kScreenHeight, 255.0f, nullptr});
  std::size_t vertices = 0;
  for (auto _ : state) {
    render::DrawText("FPS : 59", 10.0f, 750.0f);
    render::DrawText("Particles : 7500", 120.0f, 750.0f);
    vertices = render::CurrentBatch().vertices().size();
    benchmark::DoNotOptimize(render::CurrentBatch().vertices().data());
    render::DiscardBatch();
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_RecordHudText)->Unit(benchmark::kMicrosecond);

#if GRAVITY_BENCH_GL
void DrawFrames(benchmark::State& state, render::OvalFunction oval) {
  platform::KeepFreedMemory();  // as the program does
  std::string reason;
  if (!test_support::AcquireGlCanvas(kScreenWidth, kScreenHeight, &reason) ||
      !render::InitDrawing(kScreenWidth, kScreenHeight, &reason)) {
    state.SkipWithError(("no GL canvas: " + reason).c_str());
    return;
  }
  state.SetLabel(test_support::GlRendererName());
  PrepareStore();
  const auto count = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    RecordFrame(count, oval);
    render::Flush();
    gl::Finish();
  }
  state.counters["particles"] = static_cast<double>(count);
}

// The frame as the program draws it.
void BM_DrawFrame(benchmark::State& state) { DrawFrames(state, render::DrawOval); }
// The same frame with every disc a 12-vertex polygon.
void BM_DrawFramePolygons(benchmark::State& state) { DrawFrames(state, DrawOvalAsPolygon); }

// llvmpipe rasterises on threads of its own, so wall time is what counts.
BENCHMARK(BM_DrawFrame)->Arg(1000)->Arg(7500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawFramePolygons)
    ->Arg(1000)
    ->Arg(7500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
