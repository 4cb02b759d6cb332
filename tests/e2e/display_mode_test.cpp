// The desktop's display mode on a real X server: Xorg with the dummy video
// driver, a 1366 x 768 desktop whose modes RandR switches as it would a
// monitor's. The program switches the display to 60 Hz while it runs, and
// the desktop's own mode comes back however it ends, SIGKILL to its job or
// group, timeout and crashes included, at any moment of start-up too, but
// never over a mode someone else set meanwhile; a window manager taking the
// focus away gets the desktop's mode until the focus comes back; a desktop
// that already runs at 60 Hz, or that has no 60 Hz mode at its size, sees
// no mode set at all.

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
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

// The process name (comm) of `pid`, or "".
std::string NameOf(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The children that `parent`'s main thread forked or inherited, zombies
// included.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  const std::string main = std::to_string(parent);
  std::ifstream threads("/proc/" + main + "/task/" + main + "/children");
  for (pid_t child; threads >> child;) children.push_back(child);
  return children;
}

// The mode guardian: the child of `parent` named grav-mode-guard, or 0.
pid_t GuardianOf(pid_t parent) {
  for (const pid_t child : ChildrenOf(parent)) {
    if (NameOf(child) == "grav-mode-guard") return child;
  }
  return 0;
}

// The processes `pkill gravity` would pick among this test's descendants:
// a name that the regular expression "gravity" matches anywhere, which for
// a pattern without special characters is a name that holds the word. A
// real pkill would pick this test program too, and any other gravity.
std::vector<pid_t> PkillGravityMatches() {
  std::vector<pid_t> matches;
  std::vector<pid_t> todo = ChildrenOf(getpid());
  while (!todo.empty()) {
    const pid_t pid = todo.back();
    todo.pop_back();
    if (NameOf(pid).find("gravity") != std::string::npos) matches.push_back(pid);
    for (const pid_t child : ChildrenOf(pid)) todo.push_back(child);
  }
  return matches;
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
    gravity_.reset();
    session_.reset();  // closed before its server goes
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

  // A row of a table starts from the desktop's mode, whatever a failed
  // row before it left.
  void StartFromTheDesktopsMode(int hertz) {
    if (session_->CurrentMode().hertz != hertz) {
      ADD_FAILURE() << "the desktop was left at " << session_->CurrentMode().hertz << " Hz";
      ASSERT_TRUE(session_->SetMode(hertz));
    }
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

// How a row of the endings starts the program.
enum class Start {
  kPlain,
  kOwnGroup,        // a process group of its own, as a shell's job
  kUnderTimeout,    // timeout -s KILL 600 gravity
  kStderrClosedGL,  // gravity 2>&- with the GL driver's debug lines on
};

// How it ends it.
enum class End {
  kSpace,
  kSignal,         // to the program's process id
  kGroupSignal,    // to its process group: kill -9 %1, kill -9 -PGID
  kPkillMatch,     // to every process pkill -9 gravity matches
  kTimeoutExpiry,  // timeout's time runs out: its own SIGALRM, sent early
};

struct Ending {
  const char* name;
  Start start;
  End end;
  int signal;
  int status;          // the program's exit status; -1: not this test's child to see
  int killedBy;        // 0: the program ends itself
  bool stopGuardian;   // stopped until the program's own restore has been seen
};

TEST_F(XorgDisplayModeTest, EveryEndingGivesTheDesktopItsModeBackWithinTwoSeconds) {
  START_XORG({75, 60});
  ASSERT_EQ(session_->CurrentMode().hertz, 75);
  const Ending endings[] = {
      {"Space", Start::kPlain, End::kSpace, 0, 0, 0, false},
      {"SIGINT", Start::kPlain, End::kSignal, SIGINT, 130, 0, false},
      {"SIGTERM", Start::kPlain, End::kSignal, SIGTERM, 143, 0, false},
      {"SIGHUP", Start::kPlain, End::kSignal, SIGHUP, 129, 0, false},
      {"SIGSEGV", Start::kPlain, End::kSignal, SIGSEGV, 139, SIGSEGV, false},
      {"SIGABRT", Start::kPlain, End::kSignal, SIGABRT, 134, SIGABRT, false},
      {"SIGKILL", Start::kPlain, End::kSignal, SIGKILL, 137, SIGKILL, false},
      {"SIGKILL to its process group", Start::kOwnGroup, End::kGroupSignal, SIGKILL, 137, SIGKILL,
       false},
      {"what pkill -9 gravity matches", Start::kPlain, End::kPkillMatch, SIGKILL, 137, SIGKILL,
       false},
      {"timeout -s KILL", Start::kUnderTimeout, End::kTimeoutExpiry, SIGKILL, -1, SIGKILL, false},
      // Every line written to stderr must go nowhere, not into the guardian's
      // channel nor into the display connection.
      {"stderr closed and written to, SIGKILL", Start::kStderrClosedGL, End::kSignal, SIGKILL, 137,
       SIGKILL, false},
      {"Space with the guardian stopped", Start::kPlain, End::kSpace, 0, 0, 0, true},
      {"SIGTERM with the guardian stopped", Start::kPlain, End::kSignal, SIGTERM, 143, 0, true},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    ASSERT_NO_FATAL_FAILURE(StartFromTheDesktopsMode(75));
    std::vector<std::string> argv = {kProgram};
    if (ending.start == Start::kUnderTimeout) argv = {"timeout", "-s", "KILL", "600", kProgram};
    if (ending.start == Start::kStderrClosedGL) argv = {"sh", "-c", "exec \"$0\" 2>&-", kProgram};
    e2e::Launch launch = OnServer(argv);
    if (ending.start == Start::kStderrClosedGL) launch.set.push_back("LIBGL_DEBUG=verbose");
    launch.ownProcessGroup = ending.start == Start::kOwnGroup;
    gravity_.emplace(launch);
    ASSERT_TRUE(e2e::WaitUntilRunning(*session_, *gravity_, &window_));
    // Under timeout, the program is timeout's child.
    pid_t program = gravity_->pid();
    if (ending.start == Start::kUnderTimeout) {
      const std::vector<pid_t> children = ChildrenOf(program);
      ASSERT_EQ(children.size(), 1u);
      program = children[0];
    }
    EXPECT_EQ(session_->CurrentMode().width, 1366);
    EXPECT_EQ(session_->CurrentMode().hertz, 60) << "the program runs at 60 Hz";
    const pid_t guardian = GuardianOf(program);
    EXPECT_NE(guardian, 0);
    if (ending.stopGuardian && guardian != 0) kill(guardian, SIGSTOP);

    const auto deadline = std::chrono::steady_clock::now() + 2s;
    switch (ending.end) {
      case End::kSpace:
        ASSERT_NO_FATAL_FAILURE(PressSpace());
        break;
      case End::kSignal:
        kill(program, ending.signal);
        break;
      case End::kGroupSignal:
        kill(-program, ending.signal);
        break;
      case End::kPkillMatch: {
        const std::vector<pid_t> matches = PkillGravityMatches();
        EXPECT_EQ(matches, std::vector<pid_t>{program}) << "pkill gravity picks another process";
        for (const pid_t match : matches) kill(match, ending.signal);
        break;
      }
      case End::kTimeoutExpiry:
        kill(gravity_->pid(), SIGALRM);
        break;
    }
    EXPECT_TRUE(ShowsWithin(*session_, 75, deadline)) << "the desktop's 75 Hz mode is not back";
    const std::optional<int> status = gravity_->WaitExit(5s);
    if (ending.status >= 0 && !(kAddressSanitizer && ending.signal == SIGSEGV)) {
      EXPECT_EQ(status, ending.status);
      EXPECT_EQ(gravity_->KilledBy(), ending.killedBy);
    }
    // The program under timeout comes to this process once timeout has gone.
    if (program != gravity_->pid()) {
      EXPECT_TRUE(EndsWithin(program, 5s)) << "the program lives on";
    }
    if (ending.stopGuardian && guardian != 0) kill(guardian, SIGCONT);
    if (guardian != 0) {
      EXPECT_TRUE(EndsWithin(guardian, 2s)) << "the guardian lives on";
    }
    gravity_.reset();
  }
}

// A kill the moment the display shows the program's mode, before the
// program has seen the switch through: the guardian knows already what it
// may have to restore. Each run asks the server as fast as it answers and
// kills as soon as it sees the mode change.
TEST_F(XorgDisplayModeTest, AKillAsSoonAsTheModeChangesStillGivesTheDesktopItsModeBack) {
  START_XORG({75, 60});
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_NO_FATAL_FAILURE(StartFromTheDesktopsMode(75));
    gravity_.emplace(OnServer({kProgram}));
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (gravity_->Running() && session_->CurrentMode().hertz != 60 &&
           std::chrono::steady_clock::now() < giveUp) {
    }
    ASSERT_TRUE(gravity_->Running()) << "the program ended by itself";
    ASSERT_EQ(session_->CurrentMode().hertz, 60);
    gravity_->Signal(SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    EXPECT_EQ(gravity_->WaitExit(5s), 128 + SIGKILL);
    // Orphaned, the guardian has come to this process.
    const pid_t guardian = GuardianOf(getpid());
    EXPECT_NE(guardian, 0);
    EXPECT_TRUE(ShowsWithin(*session_, 75, deadline)) << "the desktop's 75 Hz mode is not back";
    if (guardian != 0) {
      EXPECT_TRUE(EndsWithin(guardian, 2s)) << "the guardian lives on";
    }
    gravity_.reset();
  }
}

// A guardian killed by name while the program runs: the program reaps it,
// goes on without a word, and still gives the mode back itself on Space.
TEST_F(XorgDisplayModeTest, AGuardianThatEndsFirstIsReapedAndTheProgramGoesOn) {
  START_XORG({75, 60});
  const std::string log = ::testing::TempDir() + "gravity_guardian_killed.txt";
  ASSERT_NO_FATAL_FAILURE(StartProgram(log));
  const pid_t guardian = GuardianOf(gravity_->pid());
  ASSERT_NE(guardian, 0);
  kill(guardian, SIGKILL);
  // A zombie stays among its parent's children until it is reaped.
  EXPECT_TRUE(e2e::PollWhileRunning(*gravity_, [&] { return GuardianOf(gravity_->pid()) == 0; }))
      << "the guardian was not reaped";
  EXPECT_TRUE(gravity_->Running());
  EXPECT_EQ(session_->CurrentMode().hertz, 60);

  ASSERT_NO_FATAL_FAILURE(PressSpace());
  EXPECT_EQ(gravity_->WaitExit(5s), 0);
  EXPECT_EQ(session_->CurrentMode().hertz, 75);
  EXPECT_EQ(e2e::OwnMessages(log), std::vector<std::string>{});
}

// Signal masks from /proc/<pid>/status: "SigIgn:", "SigBlk:" and the like.
std::uint64_t SignalMask(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size()), nullptr, 16);
  }
  return 0;
}

// A launcher that ignores SIGALRM and SIGUSR1 (the guardian's time-out and
// the death signal it asks for) leaves a guardian that still hears both.
TEST_F(XorgDisplayModeTest, TheGuardianHearsItsSignalsWhateverTheLauncherIgnored) {
  START_XORG({75, 60});
  gravity_.emplace(OnServer({"sh", "-c", "trap '' ALRM USR1; exec \"$0\"", kProgram}));
  ASSERT_TRUE(e2e::WaitUntilRunning(*session_, *gravity_, &window_));
  const pid_t guardian = GuardianOf(gravity_->pid());
  ASSERT_NE(guardian, 0);
  const std::uint64_t ignoredByTheProgram = SignalMask(gravity_->pid(), "SigIgn:");
  const std::uint64_t ignored = SignalMask(guardian, "SigIgn:");
  const std::uint64_t blocked = SignalMask(guardian, "SigBlk:");
  for (const int signal : {SIGALRM, SIGUSR1}) {
    SCOPED_TRACE(signal);
    const std::uint64_t bit = std::uint64_t{1} << (signal - 1);
    EXPECT_NE(ignoredByTheProgram & bit, 0u) << "the launcher's setting did not come through";
    EXPECT_EQ(ignored & bit, 0u);
    EXPECT_EQ(blocked & bit, 0u);
  }
  gravity_->Signal(SIGKILL);
  EXPECT_TRUE(ShowsWithin(*session_, 75, std::chrono::steady_clock::now() + 2s));
  EXPECT_TRUE(EndsWithin(guardian, 2s)) << "the guardian lives on";
}

// The guardian opens a connection only when the program is gone with a mode
// it set, or may have set, still on the display; the server's audit trail
// sees even a connection that sets nothing.
TEST_F(XorgDisplayModeTest, TheGuardianConnectsOnlyWithAModeLeftToRestore) {
  struct Case {
    const char* name;
    std::vector<int> hertz;
    int signal;  // 0: Space
    bool connects;
  };
  const Case cases[] = {
      {"desktop already at 60 Hz, SIGKILL", {60, 75}, SIGKILL, false},
      {"no 60 Hz mode at its size, SIGKILL", {50, 75}, SIGKILL, false},
      {"Space after the mode switch", {75, 60}, 0, false},
      {"SIGTERM after the mode switch", {75, 60}, SIGTERM, false},
      {"SIGKILL after the mode switch", {75, 60}, SIGKILL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    START_XORG(c.hertz);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const pid_t guardian = GuardianOf(gravity_->pid());
    ASSERT_NE(guardian, 0);
    if (c.signal == 0) {
      ASSERT_NO_FATAL_FAILURE(PressSpace());
    } else {
      gravity_->Signal(c.signal);
    }
    EXPECT_TRUE(gravity_->WaitExit(5s).has_value());
    EXPECT_TRUE(EndsWithin(guardian, 2s)) << "the guardian lives on";
    EXPECT_EQ(session_->CurrentMode().hertz, c.hertz[0]);
    const std::vector<pid_t> clients = server_->ClientPids();
    EXPECT_TRUE(std::find(clients.begin(), clients.end(), gravity_->pid()) != clients.end())
        << "the audit trail does not show the program's own connection";
    EXPECT_EQ(std::find(clients.begin(), clients.end(), guardian) != clients.end(), c.connects);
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
