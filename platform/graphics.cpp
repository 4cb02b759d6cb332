/*
 * Opens and closes the single fullscreen graphics mode and forwards clears, presents and key
 * queries to it. All state sits in one file-level Mode: whether it is open, flags OR-ed into every
 * open, the key counter, and the FramePacing rebuilt on each open. Clear and Present do nothing
 * while no mode is open. Opening sets up the window, the GL functions, the canvas and drawing in
 * that order, and a failure undoes the steps already taken.
 */
#include "platform/graphics.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/frame_pacing.h"
#include "platform/system.h"
#include "render/canvas.h"
#include "render/draw.h"
#include "render/draw_gl.h"
#include "render/gl.h"

namespace platform {
namespace {

struct Mode {
  bool open = false;
  std::int32_t defaultFlags = 0;
  KeyCounter keys;
  std::unique_ptr<FramePacing> pacing;
  // Keeps CloseGraphicsMode from being registered with atexit more than once when the mode is
  // reopened.
  bool exitHookRegistered = false;
};

Mode mode;

void Fail(const char* what, const std::string& why) {
  std::fprintf(stderr, "gravity: %s: %s\n", what, why.c_str());
}

// The first half of a present: the batch drawn, the canvas in the back
// buffer. FramePacing then waits and swaps.
void FinishFrame() {
  render::Flush();
  render::CopyCanvasToWindow();
}

void ClearPicture() {
  render::Flush();
  render::ClearCanvas();
}

}  // namespace

void SelectDrawingLayer(std::int32_t defaultFlags) { mode.defaultFlags = defaultFlags; }

bool DesktopSize(std::int32_t* width, std::int32_t* height) {
  ScreenSize size;
  std::string error;
  if (!QueryDesktopSize(&size, &error)) {
    Fail("there is no display to open", error);
    return false;
  }
  *width = size.width;
  *height = size.height;
  return true;
}

bool OpenGraphicsMode(std::int32_t width, std::int32_t height, std::int32_t depth,
                      std::int32_t refresh, std::int32_t flags) {
  // Reopening first closes any open mode; closing returns at once when nothing is open.
  CloseGraphicsMode();
  flags |= mode.defaultFlags;
  // The default flags are OR-ed in before the check, so a selected drawing layer can supply the
  // back-buffer flag.
  if (depth == 0 || (flags & kBackBufferFlag) == 0) {
    Fail("cannot open the graphics mode", "only double-buffered fullscreen modes are supported");
    return false;
  }

  std::string error;
  if (!OpenWindow(width, height, refresh, &error)) {
    Fail("cannot open the graphics mode", error);
    return false;
  }
  // A non-null result is the name of the GL function that could not be found.
  if (const char* missing = gl::Load(GetGLProcAddress)) {
    Fail("OpenGL 3.3 is incomplete, missing", missing);
    CloseWindow();
    return false;
  }
  if (!render::CreateCanvas(width, height, &error) ||
      !render::InitDrawing(width, height, &error)) {
    Fail("cannot set up drawing", error);
    render::DestroyCanvas();
    CloseWindow();
    return false;
  }
  mode.open = true;

  render::ResetDrawState();
  mode.pacing = std::make_unique<FramePacing>(PresentServices{
      Milliseconds, SleepMilliseconds, SetSwapInterval, FinishFrame, SwapWindowBuffers});
  // Present(0) swaps without waiting for the refresh; two rounds clear both the front and the back
  // buffer.
  for (int i = 0; i < 2; ++i) {  // both buffers start black
    ClearPicture();
    mode.pacing->Present(0);
  }

  mode.pacing->RunSyncTest(refresh);
  // The schedule starts after the sync test, which may take up to a second, so the first due time
  // counts from now.
  mode.pacing->StartSchedule();

  MovePointer(width / 2, height / 2);
  // Events queued during the opening reach the counter here and are then discarded by Reset.
  HandleMessages(mode.keys);  // presses made while the mode was opening do not count
  mode.keys.Reset();

  if (!mode.exitHookRegistered) {
    mode.exitHookRegistered = true;
    std::atexit(CloseGraphicsMode);
  }
  return true;
}

void CloseGraphicsMode() {
  if (!mode.open) return;
  mode.open = false;
  // Teardown runs in the reverse order of opening: pacing, drawing, canvas, window.
  mode.pacing.reset();
  render::ShutdownDrawing();
  render::DestroyCanvas();
  CloseWindow();
}

void Clear() {
  if (mode.open) ClearPicture();
}

void Present(std::int32_t sync) {
  if (mode.open) mode.pacing->Present(sync);
}

std::int32_t KeyHitCount(std::int32_t key) {
  HandleMessages(mode.keys);
  if (const int signal = TerminationRequest()) {
    // The exit status is 128 plus the signal number, so SIGINT (2) gives 130; std::exit runs the
    // atexit handlers.
    std::exit(128 + signal);  // the exit hook gives the desktop its mode back
  }
  return mode.keys.Take(key);
}

}  // namespace platform
