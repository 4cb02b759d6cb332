#include "platform/x11_mode_guardian.h"

#include "platform/mode_guardian_name.h"

#include <X11/extensions/Xrandr.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

// What the guardian is to restore, sent whole each time: a packet socket
// keeps each report whole and the guardian keeps the last.
enum Stage : std::uint32_t {
  kNothing = 0,  // no mode changed, or the desktop's are all back
  kWanted = 1,   // the window may have changed a mode: width x height at hertz
  kSet = 2,      // the window has set setMode on setCrtc
};

constexpr std::uint32_t kMaxCrtcs = 32;

struct CrtcMode {
  std::uint32_t crtc = 0;
  std::uint32_t mode = 0;  // None: the CRTC is off
};

struct ModeReport {
  std::uint32_t stage = kNothing;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t hertz = 0;
  std::uint32_t setCrtc = 0;
  std::uint32_t setMode = 0;
  std::uint32_t crtcs = 0;          // entries of `desktop` in use
  CrtcMode desktop[kMaxCrtcs] = {};  // each CRTC's mode before the window could change it
};


// Wakes the guardian when the program ends while a child of the program's
// keeps the socket's other end open.
constexpr int kDeathSignal = SIGUSR1;

int channel = -1;  // the program's end of the socket pair; -1 without a guardian
volatile std::sig_atomic_t guardianPid = 0;  // until it is reaped
ModeReport remembered;  // the desktop's modes and what was asked for
ModeReport reported;    // the last report the guardian has

// Counts the entries of /proc/self/task, stopping at the second.
bool SingleThreaded() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
    if (count > 1) break;
  }
  closedir(tasks);
  return count == 1;
}

// A descriptor from 0 to 2 is where a launcher that closed stdin, stdout or
// stderr would otherwise have every line written there go: moved to 3 or
// above. -1 when it cannot be.
int AboveStdio(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

void Send(const ModeReport& report) {
  // MSG_NOSIGNAL: a guardian that is gone must not end the program by SIGPIPE.
  if (send(channel, &report, sizeof report, MSG_NOSIGNAL) == sizeof report) reported = report;
}

// Reaps the guardian should it end first, and no other child.
extern "C" void ReapGuardian(int) {
  const int saved = errno;
  const pid_t guardian = guardianPid;
  if (guardian > 0 && waitpid(guardian, nullptr, WNOHANG) == guardian) guardianPid = 0;
  errno = saved;
}

// A launcher that ignores SIGCHLD has the system reap every child; one that
// left the default gets a handler that reaps the guardian.
void ReapGuardianWhenItEnds(pid_t guardian) {
  guardianPid = guardian;
  struct sigaction current {};
  sigaction(SIGCHLD, nullptr, &current);
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction reap {};
    reap.sa_handler = ReapGuardian;
    reap.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&reap.sa_mask);
    sigaction(SIGCHLD, &reap, nullptr);
  }
  ReapGuardian(0);  // it may have ended before the handler was in
}

bool HasRandR12(Display* display) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  return XRRQueryExtension(display, &eventBase, &errorBase) != 0 &&
         XRRQueryVersion(display, &major, &minor) != 0 && (major > 1 || minor >= 2);
}

std::vector<CrtcMode> CrtcModes(Display* display) {
  std::vector<CrtcMode> modes;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (resources == nullptr) return modes;
  for (int i = 0; i < resources->ncrtc; ++i) {
    if (XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i])) {
      modes.push_back({static_cast<std::uint32_t>(resources->crtcs[i]),
                       static_cast<std::uint32_t>(info->mode)});
      XRRFreeCrtcInfo(info);
    }
  }
  XRRFreeScreenResources(resources);
  return modes;
}

// Whether `mode` has the size and rate asked for. The rate is whole hertz
// as SDL reckons it, rounded or, in older versions, truncated.
bool IsModeAskedFor(const XRRScreenResources* resources, RRMode mode, const ModeReport& report) {
  for (int i = 0; i < resources->nmode; ++i) {
    const XRRModeInfo& info = resources->modes[i];
    if (info.id != mode) continue;
    if (info.width != report.width || info.height != report.height) return false;
    const double frame = static_cast<double>(info.hTotal) * info.vTotal;
    if (frame == 0) return false;
    const double hertz = static_cast<double>(info.dotClock) / frame;
    return std::lround(hertz) == static_cast<long>(report.hertz) ||
           std::floor(hertz) == report.hertz;
  }
  return false;
}

// The desktop's mode to set back on `crtc`, which shows `now`, or None: set
// back only where the CRTC shows the mode the window set or, before that
// was known, a mode of the size and rate it asked for that is not the
// desktop's own.
RRMode ModeToRestore(const XRRScreenResources* resources, RRCrtc crtc, RRMode now,
                     const ModeReport& report) {
  for (std::uint32_t i = 0; i < report.crtcs && i < kMaxCrtcs; ++i) {
    const CrtcMode& desktop = report.desktop[i];
    if (desktop.crtc != crtc) continue;
    if (desktop.mode == None || now == None || now == desktop.mode) return None;
    switch (report.stage) {
      case kSet:
        return crtc == report.setCrtc && now == report.setMode ? desktop.mode : None;
      case kWanted:
        return IsModeAskedFor(resources, now, report) ? desktop.mode : None;
      default:
        return None;
    }
  }
  return None;
}

// Whether some CRTC shows a mode the window set or may have set.
bool AnyModeToRestore(Display* display, const ModeReport& report) {
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (resources == nullptr) return false;
  bool any = false;
  for (int i = 0; i < resources->ncrtc && !any; ++i) {
    if (XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i])) {
      any = ModeToRestore(resources, resources->crtcs[i], info->mode, report) != None;
      XRRFreeCrtcInfo(info);
    }
  }
  XRRFreeScreenResources(resources);
  return any;
}

extern "C" int IgnoreError(Display*, XErrorEvent*) { return 0; }

// In the guardian, a connection that breaks (the server went with the
// program) leaves nothing to do.
extern "C" int EndQuietly(Display*) { _exit(0); }

extern "C" void Interrupt(int) {}

// Sets the desktop's mode back on each CRTC that shows a mode the program
// set or may have set. The configuration time from the same query makes
// the server refuse the change if anyone has set a mode since, so nothing
// set in between is overwritten; a set moves that time on, so each CRTC
// gets a query of its own.
void RestoreDesktopModes(const ModeReport& report) {
  alarm(5);  // a server that does not answer ends the guardian by SIGALRM
  XSetIOErrorHandler(EndQuietly);
  XSetErrorHandler(IgnoreError);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  if (HasRandR12(display)) {
    for (std::uint32_t i = 0; i < report.crtcs && i < kMaxCrtcs; ++i) {
      const RRCrtc crtc = report.desktop[i].crtc;
      XRRScreenResources* resources =
          XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
      if (resources == nullptr) break;
      if (XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, crtc)) {
        const RRMode desktop = ModeToRestore(resources, crtc, info->mode, report);
        if (desktop != None) {
          XRRSetCrtcConfig(display, resources, crtc, resources->timestamp, info->x, info->y,
                           desktop, info->rotation, info->outputs, info->noutput);
        }
        XRRFreeCrtcInfo(info);
      }
      XRRFreeScreenResources(resources);
    }
  }
  XCloseDisplay(display);
}

bool Valid(const ModeReport& report) {
  return report.stage <= kSet && report.crtcs <= kMaxCrtcs;
}

[[noreturn]] void RunGuardian(int socket, pid_t program) {
  // Out of the program's process group and session: a kill of the job, of
  // the group (timeout, a shell's kill %1) or the terminal's signals reach
  // the program only, and the guardian stays to see how it ends. The
  // signals a session sends are ignored as well, in case setsid fails.
  setsid();
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU}) {
    std::signal(signal, SIG_IGN);
  }
  // Nothing of the program's stays open here but the socket, as descriptor
  // 3: a pipe that the program's output goes to closes when the program ends.
  dup2(socket, 3);
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
  close_range(4, ~0U, 0);
  prctl(PR_SET_NAME, kModeGuardianName);

  // The socket closes when the program ends; the death signal is for a
  // program whose socket end some child of its own has kept open, and it
  // must interrupt the wait (no SA_RESTART). SIGALRM bounds the restore.
  // Whatever the launcher ignored or blocked, these two work here.
  struct sigaction wake {};
  wake.sa_handler = Interrupt;
  sigemptyset(&wake.sa_mask);
  sigaction(kDeathSignal, &wake, nullptr);
  std::signal(SIGALRM, SIG_DFL);
  prctl(PR_SET_PDEATHSIG, kDeathSignal);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  // Once the program is gone, the reports still queued are read without
  // waiting: the last one is what it left.
  ModeReport last;
  bool programGone = getppid() != program;
  for (;;) {
    struct {
      ModeReport report;
      char more;  // a longer packet reads longer than a report
    } packet;
    const ssize_t got = recv(3, &packet, sizeof packet, programGone ? MSG_DONTWAIT : 0);
    if (got == sizeof packet.report) {
      if (Valid(packet.report)) last = packet.report;
    } else if (got == -1 && errno == EINTR) {
      programGone = getppid() != program;
    } else if (got <= 0) {
      break;  // the program has ended, and nothing more is queued
    }
  }
  if (last.stage != kNothing) RestoreDesktopModes(last);
  _exit(0);
}

}  // namespace

void StartModeGuardian() {
  if (channel >= 0 || !SingleThreaded()) return;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
  ends[0] = AboveStdio(ends[0]);
  ends[1] = AboveStdio(ends[1]);
  if (ends[0] < 0 || ends[1] < 0) {
    for (const int end : ends) {
      if (end >= 0) close(end);
    }
    return;
  }
  const pid_t program = getpid();
  const pid_t guardian = fork();
  if (guardian == 0) {
    close(ends[0]);
    RunGuardian(ends[1], program);
  }
  close(ends[1]);
  if (guardian < 0) {
    close(ends[0]);
    return;
  }
  channel = ends[0];
  ReapGuardianWhenItEnds(guardian);
}

void ReportModeWanted(Display* display, int width, int height, int hertz) {
  if (channel < 0 || !HasRandR12(display)) return;
  remembered = {};
  for (const CrtcMode& crtc : CrtcModes(display)) {
    if (remembered.crtcs == kMaxCrtcs) break;
    remembered.desktop[remembered.crtcs++] = crtc;
  }
  if (hertz <= 0 || width <= 0 || height <= 0) return;  // the desktop's own mode: nothing changes
  remembered.width = static_cast<std::uint32_t>(width);
  remembered.height = static_cast<std::uint32_t>(height);
  remembered.hertz = static_cast<std::uint32_t>(hertz);
  // A desktop whose every CRTC already shows the size and rate asked for
  // keeps its mode: SDL sets nothing then.
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (resources == nullptr) return;
  bool mayChange = false;
  for (std::uint32_t i = 0; i < remembered.crtcs; ++i) {
    const RRMode mode = remembered.desktop[i].mode;
    mayChange |= mode != None && !IsModeAskedFor(resources, mode, remembered);
  }
  XRRFreeScreenResources(resources);
  if (!mayChange) return;
  ModeReport wanted = remembered;
  wanted.stage = kWanted;
  Send(wanted);
}

void ReportModeSet(Display* display) {
  if (channel < 0 || remembered.crtcs == 0 || reported.stage == kSet) return;
  for (const CrtcMode& now : CrtcModes(display)) {
    for (std::uint32_t i = 0; i < remembered.crtcs; ++i) {
      const CrtcMode& then = remembered.desktop[i];
      if (now.crtc == then.crtc && then.mode != None && now.mode != None && now.mode != then.mode) {
        ModeReport set = remembered;
        set.stage = kSet;
        set.setCrtc = now.crtc;
        set.setMode = now.mode;
        Send(set);
        return;
      }
    }
  }
}

void ReportModeRestored(Display* display) {
  if (channel < 0 || reported.stage == kNothing) return;
  const XErrorHandler previous = XSetErrorHandler(IgnoreError);
  const bool left = AnyModeToRestore(display, reported);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!left) Send(ModeReport{});
}

}  // namespace platform
