// The real program under a real X server (Xvfb with Mesa's llvmpipe in CI):
// it starts, ignores a window manager's close request, ends on Space with
// status 0, ends on SIGTERM, SIGINT and SIGHUP with 128 + signal, and on a
// second signal at once even when it hangs, refuses to run without a
// display or without a GL driver, ends when its display goes away, and shows
// the cloud.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "hud_reader.h"
#include "process.h"
#include "program_under_test.h"
#include "x11_session.h"
#include "x_server.h"

namespace {

using namespace std::chrono_literals;
using e2e::Process;
using e2e::Rgb;
using e2e::Screenshot;

const std::string kProgram = e2e::ProgramUnderTest();

using e2e::CountIn;
using e2e::NonBlack;
using e2e::WaitForWindow;
using e2e::WaitUntilRunning;

// An X display number that no server on this machine answers.
std::string UnusedDisplay() {
  for (int number = 4242;; ++number) {
    const std::string n = std::to_string(number);
    if (access(("/tmp/.X" + n + "-lock").c_str(), F_OK) != 0 &&
        access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) != 0) {
      return ":" + n;
    }
  }
}

TEST(GravityWithoutDisplayTest, SaysWhatItTriedAndExitsWithStatus1) {
  const std::string unused = UnusedDisplay();
  struct Case {
    std::vector<std::string> set;
    std::string message;
  };
  const Case cases[] = {
      {{}, "gravity: there is no display to open: DISPLAY is unset"},
      {{"DISPLAY=" + unused},
       "gravity: there is no display to open: DISPLAY=" + unused + " cannot be opened"},
  };
  for (const Case& c : cases) {
    const std::string log = ::testing::TempDir() + "gravity_no_display.txt";
    Process gravity(e2e::Launch{
        {kProgram}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, c.set, log});
    EXPECT_EQ(gravity.WaitExit(20s), 1) << c.message;
    EXPECT_EQ(e2e::OwnMessages(log), std::vector<std::string>{c.message});
  }
}

class GravityOnDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GRAVITY_REQUIRE_X(session_.connected(),
                      "no X display (set DISPLAY, or run the test script, which starts Xvfb)");
  }

  bool WaitUntilRunning(Process& gravity) { return e2e::WaitUntilRunning(session_, gravity, &window_); }

  static void PressSpace() { ASSERT_EQ(std::system("xdotool key space"), 0); }

  e2e::X11Session session_;
  Window window_ = 0;
};

TEST_F(GravityOnDisplayTest, IgnoresCloseRequestsAndEndsOnSpace) {
  Process gravity(kProgram);
  ASSERT_TRUE(WaitUntilRunning(gravity));
  session_.SendCloseRequest(window_);
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(gravity.Running()) << "a close request ended the program";
  PressSpace();
  EXPECT_EQ(gravity.WaitExit(3s), 0);
}

// Mesa's loader finds no driver there; the X server then refuses the
// context with an X error, which must not end the process in Xlib's handler.
TEST_F(GravityOnDisplayTest, WithoutAGLDriverSaysOpenGLCouldNotBeHadAndExitsWithStatus1) {
  const std::string log = ::testing::TempDir() + "gravity_no_driver.txt";
  Process gravity(e2e::Launch{{kProgram}, {}, {"LIBGL_DRIVERS_PATH=/nonexistent"}, log});
  EXPECT_EQ(gravity.WaitExit(30s), 1);
  const std::vector<std::string> messages = e2e::OwnMessages(log);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("OpenGL 3.3 could not be had"), std::string::npos) << messages[0];
}

// The program ends itself, through its exit hook (which gives the desktop
// its mode back): it is not killed by the signal.
TEST_F(GravityOnDisplayTest, TerminationSignalsEndItWith128PlusTheSignal) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Process gravity(kProgram);
    ASSERT_TRUE(WaitUntilRunning(gravity));
    gravity.Signal(signal);
    EXPECT_EQ(gravity.WaitExit(3s), 128 + signal);
    EXPECT_EQ(gravity.KilledBy(), 0);
  }
}

// Sent as soon as the window exists, the signal mostly finds the mode still
// opening (the synchronisation test alone takes up to a second); start-up
// runs to its end and the first key query ends the program.
TEST_F(GravityOnDisplayTest, ATerminationDuringStartUpEndsItWhenStartUpIsDone) {
  Process gravity(kProgram);
  ASSERT_TRUE(WaitForWindow(session_, gravity));
  gravity.Signal(SIGTERM);
  EXPECT_EQ(gravity.WaitExit(10s), 128 + SIGTERM);
  EXPECT_EQ(gravity.KilledBy(), 0);
}

TEST_F(GravityOnDisplayTest, ShowsARedHeavyBodyAndTheCloudAroundTheCentre) {
  Process gravity(kProgram);
  ASSERT_TRUE(WaitUntilRunning(gravity));
  // Within the first frames heavy body 1 has hardly left its start, at rest
  // at 1.1 times the screen centre, drawn in (255, 20, 20).
  std::this_thread::sleep_for(300ms);
  const Screenshot early = session_.Capture();
  std::this_thread::sleep_for(3s);
  const Screenshot late = session_.Capture();
  late.WritePpm(::testing::TempDir() + "gravity_screen.ppm");
  PressSpace();
  EXPECT_EQ(gravity.WaitExit(3s), 0);

  const int w = late.width(), h = late.height();
  const int cx = w / 2, cy = h / 2;
  const int bx = cx + cx / 10, by = cy + cy / 10;
  const int red = CountIn(early, bx - 8, by - 8, bx + 8, by + 8,
                          [](Rgb p) { return p.r >= 140 && p.g <= 40 && p.b <= 40; });
  EXPECT_GE(red, 9) << "the 3 x 3 core and more of the heavy body";

  // The cloud starts in the middle tenth of the screen in each direction.
  const int cloud = CountIn(late, cx - w / 10, cy - h / 10, cx + w / 10, cy + h / 10, NonBlack);
  EXPECT_GT(cloud, 500);
  const int farAway = CountIn(late, 0, 0, w / 5, h / 5, NonBlack);
  EXPECT_LT(farAway, cloud / 10) << "the picture is not centred";
}

TEST_F(GravityOnDisplayTest, ShowsTheHeadsUpLineInGreyAtItsPlace) {
  Process gravity(kProgram);
  ASSERT_TRUE(WaitUntilRunning(gravity));
  std::this_thread::sleep_for(3s);
  const Screenshot shot = session_.Capture();
  PressSpace();
  EXPECT_EQ(gravity.WaitExit(3s), 0);
  ASSERT_GE(shot.height(), 768) << "the heads-up line sits at rows 740..767";

  // White text that one fade has turned grey 128, inside rows 750..765.
  const auto grey = [](Rgb p) { return p.r == 128 && p.g == 128 && p.b == 128; };
  EXPECT_GT(CountIn(shot, 10, 750, 404, 766, grey), 100);
  EXPECT_EQ(CountIn(shot, 10, 740, 404, 750, grey), 0);
  EXPECT_EQ(CountIn(shot, 10, 766, 404, 768, grey), 0);

  const std::string fps = e2e::ReadText(shot, 10, 750);
  const std::string particles = e2e::ReadText(shot, 120, 750);
  EXPECT_TRUE(fps.rfind("FPS : ", 0) == 0 && fps.size() > 6) << fps;
  EXPECT_TRUE(particles.rfind("Particles : ", 0) == 0 && particles.size() > 12) << particles;
  EXPECT_EQ(fps.find_first_not_of("0123456789-", 6), std::string::npos) << fps;
  EXPECT_EQ(particles.find_first_not_of("0123456789-", 12), std::string::npos) << particles;
}

TEST(GravityLosingItsDisplayTest, SaysSoAndEndsWithStatus1WithinTwoSeconds) {
  e2e::PrivateXServer server(800, 600);
  GRAVITY_REQUIRE_X(!server.name().empty(), "Xvfb cannot be started");
  const std::string log = ::testing::TempDir() + "gravity_lost_display.txt";
  Process gravity(e2e::Launch{
      {kProgram}, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {"DISPLAY=" + server.name()}, log});
  {
    e2e::X11Session session(server.name());
    ASSERT_TRUE(session.connected());
    Window window = 0;
    ASSERT_TRUE(WaitUntilRunning(session, gravity, &window));
  }  // the test's own connection goes before the server does

  server.Kill();
  EXPECT_EQ(gravity.WaitExit(2s), 1) << "still running 2 s after the display went away";
  const std::vector<std::string> messages = e2e::OwnMessages(log);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("gravity: lost the display: ", 0), 0u) << messages[0];
}

// A process limit makes the GL driver wait forever for a thread it cannot
// create while the mode opens, before the frame loop ever looks at the first
// signal; the second one ends the process by itself. The limit binds only
// an unprivileged user, so the program runs as nobody.
TEST(GravityHungInStartUpTest, EndsOnTheSecondTermination) {
  std::vector<std::string> asNobody;
  if (geteuid() == 0) {
    asNobody = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    std::vector<std::string> probeArgv = asNobody;
    for (const std::string& arg : {std::string("/usr/bin/test"), std::string("-x"), kProgram}) {
      probeArgv.push_back(arg);
    }
    Process probe(e2e::Launch{probeArgv, {}, {}, ""});
    if (!probe.Started() || probe.WaitExit(10s) != 0) {
      GTEST_SKIP() << "cannot run " << kProgram << " as nobody through setpriv";
    }
  }
  e2e::PrivateXServer server(800, 600);
  GRAVITY_REQUIRE_X(!server.name().empty(), "Xvfb cannot be started");

  std::vector<std::string> argv = asNobody;
  for (const char* arg : {"/usr/bin/prlimit", "--nproc=1", "--"}) argv.emplace_back(arg);
  argv.push_back(kProgram);
  Process gravity(e2e::Launch{
      argv, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {"DISPLAY=" + server.name()}, ""});
  e2e::X11Session session(server.name());
  ASSERT_TRUE(session.connected());
  ASSERT_TRUE(WaitForWindow(session, gravity));

  gravity.Signal(SIGTERM);
  std::this_thread::sleep_for(200ms);
  gravity.Signal(SIGTERM);
  EXPECT_EQ(gravity.WaitExit(5s), 128 + SIGTERM);
}

}  // namespace
