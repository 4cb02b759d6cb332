// gravity: point masses attracting one another, fullscreen, until Space.
//
// One routine over the module-level state of the particle store: start-up,
// then the frame loop. Each frame, in this order:
//   Space test; reset and start the frame timer; fade the picture; step and
//   draw every live particle; present (paced to 60 Hz); stop the timer; draw
//   the heads-up line into the picture the next present shows; adapt the
//   particle count to the measured time.
//
// Without arguments that is all it does. The command line (command_line.h)
// adds --help and --version, answered before anything else starts, and
// --benchmark SECONDS, which runs the same loop and, once SECONDS have
// passed, ends it as Space would and prints the heads-up figures on screen.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/benchmark_report.h"
#include "app/command_line.h"
#include "platform/graphics.h"
#include "platform/key_counter.h"
#include "platform/system.h"
#include "render/gl.h"
#include "render/particle_renderer.h"
#include "simulation/particles.h"
#include "timing/code_timer.h"
#include "timing/counter.h"
#include "timing/frame_rate.h"
#include "timing/hud.h"
#include "timing/load_control.h"

namespace {

// Writes the line and says on stderr when it could not be written.
bool WriteLine(const std::string& line) {
  errno = 0;
  if (std::fputs((line + "\n").c_str(), stdout) != EOF && std::fflush(stdout) == 0) return true;
  std::fprintf(stderr, "gravity: cannot write to standard output: %s\n",
               errno != 0 ? std::strerror(errno) : "write error");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace simulation;

  // Read before anything else: --help, --version and a bad argument open no
  // display and start no process or thread.
  const app::CommandLine options =
      app::ParseCommandLine(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (options.action) {
    case app::CommandLine::Action::kHelp:
      return WriteLine(app::UsageText()) ? 0 : 1;
    case app::CommandLine::Action::kVersion:
      return WriteLine(app::VersionText()) ? 0 : 1;
    case app::CommandLine::Action::kBadArgument:
      std::fprintf(stderr, "%s\n", options.error.c_str());
      return 2;
    case app::CommandLine::Action::kRun:
      break;
  }

  std::int32_t desktopWidth = 0;
  std::int32_t desktopHeight = 0;
  if (!platform::DesktopSize(&desktopWidth, &desktopHeight)) return 1;
  SetScreenSize(desktopWidth, desktopHeight);

  platform::SelectDrawingLayer(platform::kBackBufferFlag);
  if (!platform::OpenGraphicsMode(screenWidth, screenHeight, 32, 60, platform::kBackBufferFlag)) {
    return 1;
  }
  std::string renderer;
  if (options.benchmarkSeconds) {
    const GLubyte* name = gl::GetString(GL_RENDERER);
    renderer = name != nullptr ? reinterpret_cast<const char*>(name) : "unknown";
  }
  platform::Clear();
  BuildParticleStore();
  platform::Clear();

  timing::counterReading = platform::PerformanceCounter;
  timing::counterFrequency = platform::PerformanceFrequency;
  timing::TCodeTimer::Initialise();
  const auto frameTimer = timing::TCodeTimer::Create();
  timing::shownCount = particleCount + 10;

  // A timed run ends at the first loop test after its time at which a
  // heads-up line is on screen (from the second frame on).
  app::HudOnScreen hud;
  const std::uint32_t loopStart = platform::Milliseconds();
  const auto timeIsUp = [&] {
    return options.benchmarkSeconds && hud.shown() &&
           static_cast<double>(platform::Milliseconds() - loopStart) >= *options.benchmarkSeconds * 1000.0;
  };

  while (platform::KeyHitCount(platform::kKeySpace) == 0) {
    if (timeIsUp()) {
      const app::BenchmarkResult result{*hud.shown(), screenWidth, screenHeight, renderer};
      return WriteLine(app::BenchmarkLine(result, options.json, app::ProgramVersion())) ? 0 : 1;
    }
    frameTimer->ResetTimer();
    frameTimer->StartTimer();
    render::FadeFrame();

    // Every live particle is stepped first and then all are drawn. The
    // picture is the same as drawing each one straight after its own step:
    // drawing particle i reads only its position and colour, which no later
    // step in the frame changes. Stepping the whole frame at once lets the
    // step run at the machine's limit.
    const std::int32_t live = LiveCount(particleCount);
    StepParticles(live);
    for (std::int32_t i = 0; i < live; ++i) render::DrawParticle(i);

    platform::Present(-1);
    frameTimer->StopTimer();
    hud.Presented();
    timing::DrawHud(*frameTimer);
    hud.Drawn({timing::FrameRate(frameTimer->_totaltime), timing::shownCount});
    timing::AdaptParticleCount(*frameTimer);
  }
  return 0;
}
