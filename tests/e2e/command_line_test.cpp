// The real program's command line. --help, --version and bad arguments are
// answered with no display and with one alike: no window, no mode change,
// no helper process left behind. --benchmark SECONDS runs the program as
// usual and, after SECONDS, ends it and prints the heads-up line's figures
// that the screen shows at that moment; Space or a signal before then ends
// it as usual, printing nothing.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hud_reader.h"
#include "process.h"
#include "program_under_test.h"
#include "x11_session.h"

// After GoogleTest: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace {

using namespace std::chrono_literals;
using e2e::Process;

const std::string kProgram = e2e::ProgramUnderTest();

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text.append("[").append(arg).append("] ");
  return text;
}

// The processes whose parent is this one. The test process adopts every
// orphan of the programs it starts (it is their subreaper), so a helper
// process that outlived the program shows up here.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string stat = Slurp("/proc/" + std::string(entry->d_name) + "/stat");
    // pid (comm) state ppid ...: comm may hold spaces and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid()) children.push_back(pid);
  }
  closedir(proc);
  return children;
}

struct Outcome {
  std::optional<int> status;
  std::string out, err;
};

// Runs the program with `args` to its end (within 20 s).
Outcome RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& unset = {}) {
  const std::string out = ::testing::TempDir() + "gravity_cli_out.txt";
  const std::string err = ::testing::TempDir() + "gravity_cli_err.txt";
  std::vector<std::string> argv{kProgram};
  argv.insert(argv.end(), args.begin(), args.end());
  Process gravity(e2e::Launch{.argv = argv, .unset = unset, .stderrPath = err, .stdoutPath = out});
  Outcome outcome;
  outcome.status = gravity.WaitExit(20s);
  outcome.out = Slurp(out);
  outcome.err = Slurp(err);
  return outcome;
}

// What the program answers without opening a display, with or without one.
struct Answer {
  std::vector<std::string> args;
  int status;
  std::string outStart;  // stdout begins with this (all of it, for a one-liner)
  std::string err;       // all of stderr
};

std::vector<Answer> Answers() {
  const std::string version = std::string("gravity ") + GRAVITY_VERSION + "\n";
  return {
      {{"--help"}, 0, "usage: gravity ", ""},
      {{"--version"}, 0, version, ""},
      {{"--benchmark", "5", "--version"}, 0, version, ""},
      {{"--bogus"}, 2, "", "gravity: unknown argument '--bogus' (try --help)\n"},
      {{"--benchmark"}, 2, "", "gravity: --benchmark needs a number of seconds (try --help)\n"},
      {{"--json"}, 2, "", "gravity: --json goes only with --benchmark SECONDS (try --help)\n"},
  };
}

// A bad number of seconds: one line naming it, status 2.
const char* const kBadSeconds[] = {"0", "-3", "abc", "5s", "nan", "inf", "86401", ""};

void ExpectAnswer(const Answer& a, const Outcome& o) {
  EXPECT_EQ(o.status, a.status);
  if (a.outStart.empty()) {
    EXPECT_EQ(o.out, "");
  } else {
    EXPECT_EQ(o.out.rfind(a.outStart, 0), 0u) << o.out;
  }
  EXPECT_EQ(o.err, a.err);
}

class CommandLineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
};

// Without a display the program would say there is none and end with 1:
// these answers come before it looks for one.
TEST_F(CommandLineTest, AnswersWithoutADisplayAndLeavesNoProcessBehind) {
  const std::vector<std::string> noDisplay{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  for (const Answer& a : Answers()) {
    SCOPED_TRACE(Joined(a.args));
    ExpectAnswer(a, RunProgram(a.args, noDisplay));
    EXPECT_EQ(Children(), std::vector<pid_t>{});
  }
  for (const char* seconds : kBadSeconds) {
    SCOPED_TRACE(seconds);
    const Outcome o = RunProgram({"--benchmark", seconds}, noDisplay);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "gravity: bad number of seconds for --benchmark '" + std::string(seconds) +
                         "': it must be more than 0 and at most 86400 (try --help)\n");
  }
}

// The help names the process that gives the desktop its mode back, so a
// user who sees it in a process list knows what it is.
TEST_F(CommandLineTest, HelpNamesTheStatusesTheModeGuardianAndGravityBench) {
  const Outcome o = RunProgram({"--help"}, {"DISPLAY"});
  for (const char* needed : {"Space", "--benchmark SECONDS", "Exit status", "grav-mode-guard", "gravity-bench"}) {
    EXPECT_NE(o.out.find(needed), std::string::npos) << needed;
  }
}

// The test's own connection to the display, watching for windows that any
// client creates.
class WindowWatch {
 public:
  WindowWatch() : display_(XOpenDisplay(nullptr)) {
    if (display_ != nullptr) {
      XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
      XSync(display_, False);
    }
  }
  ~WindowWatch() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  bool connected() const { return display_ != nullptr; }

  // Top-level windows created since the last call.
  int Created() {
    XSync(display_, False);
    int created = 0;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      created += event.type == CreateNotify;
    }
    return created;
  }

 private:
  Display* display_;
};

TEST_F(CommandLineTest, AnswersOnADisplayWithoutAWindowOrAModeChange) {
  e2e::X11Session session;
  WindowWatch watch;
  GRAVITY_REQUIRE_X(session.connected() && watch.connected(),
                    "no X display (set DISPLAY, or run the test script, which starts Xvfb)");
  const unsigned long lastModeSet = session.LastModeSet();
  watch.Created();
  std::vector<Answer> answers = Answers();
  answers.push_back({{"--benchmark", "0"}, 2, "",
                     "gravity: bad number of seconds for --benchmark '0': it must be more than 0 and "
                     "at most 86400 (try --help)\n"});
  for (const Answer& a : answers) {
    SCOPED_TRACE(Joined(a.args));
    ExpectAnswer(a, RunProgram(a.args));
    EXPECT_EQ(watch.Created(), 0) << "a window was opened";
    EXPECT_EQ(session.LastModeSet(), lastModeSet) << "the display mode was set";
    EXPECT_EQ(Children(), std::vector<pid_t>{});
  }
}

// Keeps what the program's window last showed after the window has gone:
// the window is redirected off the screen into a pixmap (Composite), and
// the pixmap, once named, outlives it.
class WindowKeeper {
 public:
  WindowKeeper() : display_(XOpenDisplay(nullptr)) {}
  ~WindowKeeper() {
    if (pixmap_ != 0) XFreePixmap(display_, pixmap_);
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  WindowKeeper(const WindowKeeper&) = delete;
  WindowKeeper& operator=(const WindowKeeper&) = delete;

  bool Keep(Window window) {
    int event = 0, error = 0;
    if (display_ == nullptr || !XCompositeQueryExtension(display_, &event, &error)) return false;
    XCompositeRedirectWindow(display_, window, CompositeRedirectManual);
    pixmap_ = XCompositeNameWindowPixmap(display_, window);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    width_ = attributes.width;
    height_ = attributes.height;
    // An image of a pixmap comes without the colour masks, which belong to
    // the window's visual.
    red_ = attributes.visual->red_mask;
    green_ = attributes.visual->green_mask;
    blue_ = attributes.visual->blue_mask;
    XSync(display_, False);
    return pixmap_ != 0;
  }

  e2e::Screenshot Kept() {
    XImage* image = XGetImage(display_, pixmap_, 0, 0, width_, height_, AllPlanes, ZPixmap);
    std::vector<e2e::Rgb> pixels(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; image != nullptr && y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        pixels[static_cast<std::size_t>(y) * width_ + x] = {Channel(p, red_), Channel(p, green_),
                                                            Channel(p, blue_)};
      }
    }
    if (image != nullptr) XDestroyImage(image);
    return e2e::Screenshot(width_, height_, std::move(pixels));
  }

 private:
  static std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    while ((mask & 1) == 0) {
      mask >>= 1;
      pixel >>= 1;
    }
    return static_cast<std::uint8_t>((pixel & mask) * 255 / mask);
  }

  Display* display_;
  Pixmap pixmap_ = 0;
  int width_ = 0, height_ = 0;
  unsigned long red_ = 0, green_ = 0, blue_ = 0;
};

class BenchmarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GRAVITY_REQUIRE_X(session_.connected(),
                      "no X display (set DISPLAY, or run the test script, which starts Xvfb)");
  }
  e2e::X11Session session_;
};

// The figures of the printed line: particles, fps, width, height, renderer.
struct Printed {
  std::string particles, fps;
  int width = 0, height = 0;
  std::string renderer, version;
};

bool ParseLine(const std::string& out, bool json, Printed* p) {
  std::smatch m;
  if (json) {
    static const std::regex line(
        R"re(\{"version":"([^"]*)","particles":(-?\d+),"fps":(-?\d+),"width":(\d+),"height":(\d+),"renderer":"(.+)"\}\n)re");
    if (!std::regex_match(out, m, line)) return false;
    *p = {m[2], m[3], std::stoi(m[4]), std::stoi(m[5]), m[6], m[1]};
    return true;
  }
  static const std::regex line(R"re(particles=(-?\d+) fps=(-?\d+) display=(\d+)x(\d+) renderer=(.+)\n)re");
  if (!std::regex_match(out, m, line)) return false;
  *p = {m[1], m[2], std::stoi(m[3]), std::stoi(m[4]), m[5], ""};
  return true;
}

// The printed figures are those of the heads-up line in the last picture
// the window showed, read off that picture.
TEST_F(BenchmarkTest, PrintsTheHeadsUpFiguresOnScreenWhenTheTimeIsUp) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "plain");
    const std::string out = ::testing::TempDir() + "gravity_benchmark_out.txt";
    std::vector<std::string> argv{kProgram, "--benchmark", "6"};
    if (json) argv.emplace_back("--json");
    Process gravity(e2e::Launch{.argv = argv, .stdoutPath = out});
    Window window = 0;
    ASSERT_TRUE(e2e::WaitUntilRunning(session_, gravity, &window));
    WindowKeeper keeper;
    ASSERT_TRUE(keeper.Keep(window)) << "the X server cannot redirect windows (Composite)";
    ASSERT_TRUE(gravity.Running()) << "the program ended before the test could keep its window";
    EXPECT_EQ(gravity.WaitExit(30s), 0);

    const e2e::Screenshot last = keeper.Kept();
    last.WritePpm(::testing::TempDir() + "gravity_benchmark_last.ppm");
    ASSERT_GE(last.height(), 768) << "the heads-up line sits at rows 740..767";
    const std::string fps = e2e::ReadText(last, 10, 750);
    const std::string particles = e2e::ReadText(last, 120, 750);
    Printed printed;
    const std::string line = Slurp(out);
    ASSERT_TRUE(ParseLine(line, json, &printed)) << line;
    EXPECT_EQ("FPS : " + printed.fps, fps);
    EXPECT_EQ("Particles : " + printed.particles, particles);
    EXPECT_EQ(printed.width, last.width());
    EXPECT_EQ(printed.height, last.height());
    EXPECT_FALSE(printed.renderer.empty());
    if (json) {
      EXPECT_EQ(printed.version, GRAVITY_VERSION);
    }
  }
}

TEST_F(BenchmarkTest, SpaceOrASignalBeforeTheTimeEndItAsUsualAndPrintNothing) {
  struct Case {
    const char* what;
    int signal;  // 0: Space
    int status;
  };
  for (const Case& c : {Case{"Space", 0, 0}, Case{"SIGTERM", SIGTERM, 128 + SIGTERM}}) {
    SCOPED_TRACE(c.what);
    const std::string out = ::testing::TempDir() + "gravity_benchmark_out.txt";
    Process gravity(e2e::Launch{.argv = {kProgram, "--benchmark", "600"}, .stdoutPath = out});
    Window window = 0;
    ASSERT_TRUE(e2e::WaitUntilRunning(session_, gravity, &window));
    if (c.signal == 0) {
      ASSERT_EQ(std::system("xdotool key space"), 0);
    } else {
      gravity.Signal(c.signal);
    }
    EXPECT_EQ(gravity.WaitExit(5s), c.status);
    EXPECT_EQ(Slurp(out), "");
  }
}

TEST_F(BenchmarkTest, ALineThatCannotBeWrittenIsSaidOnStderrWithStatus1) {
  const std::string err = ::testing::TempDir() + "gravity_benchmark_err.txt";
  Process gravity(
      e2e::Launch{.argv = {kProgram, "--benchmark", "0.5"}, .stderrPath = err, .stdoutPath = "/dev/full"});
  EXPECT_EQ(gravity.WaitExit(30s), 1);
  EXPECT_EQ(e2e::OwnMessages(err),
            std::vector<std::string>{"gravity: cannot write to standard output: No space left on device"});
}

}  // namespace
