// The desktop's display mode on a real X server: Xorg with the dummy video
// driver, a 1366 x 768 desktop whose modes RandR switches as it would a
// monitor's. The program switches the display to 60 Hz while it runs, and
// the desktop's own mode comes back however it ends, SIGKILL and crashes
// included, but never over a mode someone else set meanwhile; a window
// manager taking the focus away gets the desktop's mode until the focus
// comes back; a desktop that already runs at 60 Hz, or that has no 60 Hz
// mode at its size, sees no mode set at all.

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "program_under_test.h"
#include "x11_session.h"
#include "xorg_server.h"

namespace {

using namespace std::chrono_literals;
using e2e::Process;
using e2e::X11Session;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer takes SIGSEGV itself and ends the process its own way.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

const std::string kProgram = e2e::ProgramUnderTest();

// The mode guardian: the program's child named gravity-mode, or 0.
pid_t GuardianOf(pid_t program) {
  const std::string parent = std::to_string(program);
  std::ifstream children("/proc/" + parent + "/task/" + parent + "/children");
  for (pid_t child; children >> child;) {
    std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == "gravity-mode") return child;
  }
  return 0;
}

// The guardian outlives the program only by the restore: orphaned, it
// comes to this process (a subreaper), which sees it end here.
bool EndsWithin(pid_t guardian, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (waitpid(guardian, nullptr, WNOHANG) == guardian) return true;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool ShowsWithin(X11Session& session, int hertz, std::chrono::steady_clock::time_point deadline) {
  do {
    if (session.CurrentMode().hertz == hertz) return true;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// Starts the server of a test, which ends there if it is skipped.
#define START_XORG(...)                              \
  ASSERT_NO_FATAL_FAILURE(StartServer(__VA_ARGS__)); \
  if (IsSkipped()) return

class XorgDisplayModeTest : public ::testing::Test {
 protected:
  void SetUp() override { prctl(PR_SET_CHILD_SUBREAPER, 1); }

  // Starts Xorg with modes of these rates at 1366 x 768, the desktop in the
  // first, and connects to it.
  void StartServer(const std::vector<int>& hertz) {
    // Xorg opens the console's devices, which only root may do: other users
    // skip these tests; for root, a server that cannot start is a failure
    // where the test script promised a display.
    if (geteuid() != 0) GTEST_SKIP() << "Xorg with the dummy video driver needs root";
    server_.emplace(hertz);
    GRAVITY_REQUIRE_X(!server_->name().empty(),
                      "Xorg with the dummy video driver cannot be started (needs root, "
                      "xserver-xorg-core and xserver-xorg-video-dummy):\n" +
                          server_->Errors());
    session_.emplace(server_->name());
    ASSERT_TRUE(session_->connected());
  }

  e2e::Launch OnServer(std::vector<std::string> argv, const std::string& stderrPath = "") {
    return {std::move(argv),
            {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
            {"DISPLAY=" + server_->name()},
            stderrPath};
  }

  // Key counting starts once the mode has opened; the program draws then.
  void StartProgram(const std::string& log = "") {
    gravity_.emplace(OnServer({kProgram}, log));
    ASSERT_TRUE(e2e::WaitUntilRunning(*session_, *gravity_, &window_));
  }

  void PressSpace() {
    Process xdotool(OnServer({"xdotool", "key", "space"}));
    ASSERT_EQ(xdotool.WaitExit(10s), 0);
  }

  std::optional<e2e::PrivateXorgServer> server_;
  std::optional<X11Session> session_;
  std::optional<Process> gravity_;
  Window window_ = 0;
};

TEST_F(XorgDisplayModeTest, EveryEndingGivesTheDesktopItsModeBackWithinTwoSeconds) {
  START_XORG({75, 60});
  ASSERT_EQ(session_->CurrentMode().hertz, 75);
  struct Ending {
    const char* name;
    int signal;    // 0: Space
    bool handled;  // the program ends itself, with 128 + signal; else the signal kills it
  };
  const Ending endings[] = {
      {"Space", 0, true},          {"SIGINT", SIGINT, true},    {"SIGTERM", SIGTERM, true},
      {"SIGHUP", SIGHUP, true},    {"SIGSEGV", SIGSEGV, false}, {"SIGABRT", SIGABRT, false},
      {"SIGKILL", SIGKILL, false},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_EQ(session_->CurrentMode().width, 1366);
    EXPECT_EQ(session_->CurrentMode().hertz, 60) << "the program runs at 60 Hz";
    const pid_t guardian = GuardianOf(gravity_->pid());
    EXPECT_NE(guardian, 0);

    const auto deadline = std::chrono::steady_clock::now() + 2s;
    if (ending.signal == 0) {
      ASSERT_NO_FATAL_FAILURE(PressSpace());
    } else {
      gravity_->Signal(ending.signal);
    }
    EXPECT_TRUE(ShowsWithin(*session_, 75, deadline)) << "the desktop's 75 Hz mode is not back";
    const std::optional<int> status = gravity_->WaitExit(5s);
    if (!(kAddressSanitizer && ending.signal == SIGSEGV)) {
      EXPECT_EQ(status, ending.signal == 0 ? 0 : 128 + ending.signal);
      EXPECT_EQ(gravity_->KilledBy(), ending.handled ? 0 : ending.signal);
    }
    if (guardian != 0) {
      EXPECT_TRUE(EndsWithin(guardian, 2s)) << "the guardian lives on";
    }
    gravity_.reset();
  }
}

// The guardian restores only the mode the program set: one that the user
// chose meanwhile stays.
TEST_F(XorgDisplayModeTest, AModeSetMeanwhileByAnotherProgramStaysAfterAKill) {
  START_XORG({75, 60, 50});
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_EQ(session_->CurrentMode().hertz, 60);
  const pid_t guardian = GuardianOf(gravity_->pid());
  ASSERT_NE(guardian, 0);
  ASSERT_TRUE(session_->SetMode(50));

  gravity_->Signal(SIGKILL);
  EXPECT_EQ(gravity_->WaitExit(5s), 128 + SIGKILL);
  EXPECT_TRUE(EndsWithin(guardian, 2s)) << "the guardian lives on";
  EXPECT_EQ(session_->CurrentMode().hertz, 50);
}

// The window manager minimises the program when another window takes the
// focus; the desktop gets its mode back until the program has the focus
// again.
TEST_F(XorgDisplayModeTest, FocusTakenAwayGivesTheDesktopItsModeUntilItComesBack) {
  START_XORG({75, 60});
  const std::string home = ::testing::TempDir();
  // It says on stdout that it has no applications menu.
  Process openbox(e2e::Launch{
      {"sh", "-c", "exec openbox --sm-disable >/dev/null"},
      {},
      {"DISPLAY=" + server_->name(), "XDG_CONFIG_HOME=" + home, "XDG_CACHE_HOME=" + home},
      "/dev/null"});
  ASSERT_TRUE(e2e::PollWhileRunning(openbox, [&] { return session_->WindowManagerRuns(); }))
      << "openbox did not start";
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_EQ(session_->CurrentMode().hertz, 60);

  const Window other = session_->OpenWindow("another application");
  session_->Activate(other);
  EXPECT_TRUE(ShowsWithin(*session_, 75, std::chrono::steady_clock::now() + 5s))
      << "another window has the focus, the program's mode stays";
  // The program gives the mode back first and then asks to be minimised;
  // the focus given back before that would be taken away again.
  ASSERT_TRUE(e2e::PollWhileRunning(*gravity_, [&] { return session_->Minimised(window_); }))
      << "the program was not minimised";

  session_->Activate(window_);
  EXPECT_TRUE(ShowsWithin(*session_, 60, std::chrono::steady_clock::now() + 5s))
      << "the program has the focus back, not its mode";

  ASSERT_NO_FATAL_FAILURE(PressSpace());
  EXPECT_EQ(gravity_->WaitExit(5s), 0);
  EXPECT_EQ(session_->CurrentMode().hertz, 75);
}

// Neither the mode the program asks for nor a mode without a refresh rate
// changes a desktop that already shows it: not even a set of the same mode.
TEST_F(XorgDisplayModeTest, ADesktopAlreadyAt60HzSeesNoModeSet) {
  START_XORG({60, 75});
  const unsigned long before = session_->LastModeSet();
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_EQ(session_->CurrentMode().hertz, 60);
  EXPECT_EQ(session_->LastModeSet(), before) << "the program set a mode";
  ASSERT_NO_FATAL_FAILURE(PressSpace());
  EXPECT_EQ(gravity_->WaitExit(5s), 0);
  EXPECT_EQ(session_->LastModeSet(), before) << "the program set a mode";
}

// At 50 Hz, with 75 Hz the only other rate at its size (and 60 Hz modes of
// other sizes): the mode opens without a refresh rate, at the desktop's.
TEST_F(XorgDisplayModeTest, WithoutA60HzModeAtItsSizeTheDesktopKeepsItsMode) {
  START_XORG({50, 75});
  const unsigned long before = session_->LastModeSet();
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const X11Session::Mode mode = session_->CurrentMode();
  EXPECT_EQ(mode.width, 1366);
  EXPECT_EQ(mode.height, 768);
  EXPECT_EQ(mode.hertz, 50);
  EXPECT_EQ(session_->LastModeSet(), before) << "the program set a mode";
  ASSERT_NO_FATAL_FAILURE(PressSpace());
  EXPECT_EQ(gravity_->WaitExit(5s), 0);
  EXPECT_EQ(session_->CurrentMode().hertz, 50);
}

// The server killed while the program runs at its mode: the one line, status
// 1, and the guardian, finding no server to restore a mode on, goes too.
TEST_F(XorgDisplayModeTest, LosingTheServerSaysSoAndEndsWithStatus1) {
  START_XORG({75, 60});
  const std::string log = ::testing::TempDir() + "gravity_lost_xorg.txt";
  ASSERT_NO_FATAL_FAILURE(StartProgram(log));
  EXPECT_EQ(session_->CurrentMode().hertz, 60);
  const pid_t guardian = GuardianOf(gravity_->pid());
  EXPECT_NE(guardian, 0);
  session_.reset();  // the test's own connection goes before the server does

  server_->Kill();
  EXPECT_EQ(gravity_->WaitExit(2s), 1) << "still running 2 s after the display went away";
  const std::vector<std::string> messages = e2e::OwnMessages(log);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("gravity: lost the display: ", 0), 0u) << messages[0];
  if (guardian != 0) {
    EXPECT_TRUE(EndsWithin(guardian, 2s)) << "the guardian lives on";
  }
}

}  // namespace
