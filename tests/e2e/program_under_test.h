// What every end-to-end test does with the program: find it, skip or fail
// without an X server, and wait until it runs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "process.h"
#include "x11_session.h"

namespace e2e {

// The program built alongside the tests, or the one named by GRAVITY_PROGRAM
// (the packaging check runs these tests on the installed program).
inline std::string ProgramUnderTest() {
  const char* named = std::getenv("GRAVITY_PROGRAM");
  return named != nullptr && *named != '\0' ? named : GRAVITY_BINARY;
}

inline bool NonBlack(Rgb p) { return p.r != 0 || p.g != 0 || p.b != 0; }

inline int CountIn(const Screenshot& shot, int x0, int y0, int x1, int y1, bool (*match)(Rgb)) {
  int count = 0;
  for (int y = std::max(0, y0); y < std::min(shot.height(), y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(shot.width(), x1); ++x) count += match(shot.at(x, y));
  }
  return count;
}

// Asks `ready` every 100 ms, for up to 30 s, while the program runs.
template <typename Ready>
bool PollWhileRunning(Process& gravity, Ready ready) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline && gravity.Running()) {
    if (ready()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Running means the window is there and the frame loop draws: the mode
// has finished opening, so key counting has started. Sets *window.
inline bool WaitUntilRunning(X11Session& session, Process& gravity, Window* window) {
  return PollWhileRunning(gravity, [&] {
    *window = session.FindWindow("gravity");
    if (*window == 0) return false;
    const Screenshot shot = session.Capture();
    const int cx = shot.width() / 2, cy = shot.height() / 2;
    return CountIn(shot, cx - 100, cy - 60, cx + 100, cy + 60, NonBlack) > 0;
  });
}

// Waits until the program's window exists, whether or not it draws.
inline bool WaitForWindow(X11Session& session, Process& gravity) {
  return PollWhileRunning(gravity, [&] { return session.FindWindow("gravity") != 0; });
}

}  // namespace e2e

// Tests that need an X server fail where the test script promised one
// (GRAVITY_REQUIRE_DISPLAY=1), and are skipped elsewhere.
#define GRAVITY_REQUIRE_X(have, what)                                                        \
  do {                                                                                     \
    if (!(have)) {                                                                         \
      if (const char* require = std::getenv("GRAVITY_REQUIRE_DISPLAY"); require && *require == '1') { \
        FAIL() << what << ", and GRAVITY_REQUIRE_DISPLAY=1";                               \
      }                                                                                    \
      GTEST_SKIP() << what;                                                                \
    }                                                                                      \
  } while (false)
