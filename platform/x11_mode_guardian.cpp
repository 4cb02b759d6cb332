#include "platform/x11_mode_guardian.h"

#include <X11/extensions/Xrandr.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

// One message from the program to the guardian. A packet socket keeps each
// whole.
struct ModeReport {
  std::uint32_t crtc = 0;
  std::uint32_t desktopMode = 0;
  std::uint32_t setMode = 0;  // 0: the desktop's mode is back, nothing to restore
};

struct CrtcMode {
  RRCrtc crtc;
  RRMode mode;
};

int channel = -1;  // the program's end of the socket pair; -1 without a guardian
std::vector<CrtcMode> desktopModes;
ModeReport reported;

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

void Send(const ModeReport& report) {
  // MSG_NOSIGNAL: a guardian that is gone must not end the program by SIGPIPE.
  if (send(channel, &report, sizeof report, MSG_NOSIGNAL) == sizeof report) reported = report;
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
      modes.push_back({resources->crtcs[i], info->mode});
      XRRFreeCrtcInfo(info);
    }
  }
  XRRFreeScreenResources(resources);
  return modes;
}

extern "C" int IgnoreError(Display*, XErrorEvent*) { return 0; }

// In the guardian, a connection that breaks (the server went with the
// program) leaves nothing to do.
extern "C" int EndQuietly(Display*) { _exit(0); }

extern "C" void Interrupt(int) {}

// Sets the desktop's mode on the CRTC if it still shows the mode the
// program set. The configuration time from the same query makes the server
// refuse the change if anyone has set a mode since, so nothing set in
// between is overwritten.
void RestoreDesktopMode(const ModeReport& report) {
  alarm(5);  // a server that does not answer ends the guardian by SIGALRM
  XSetIOErrorHandler(EndQuietly);
  XSetErrorHandler(IgnoreError);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  if (HasRandR12(display)) {
    XRRScreenResources* resources =
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    XRRCrtcInfo* crtc =
        resources != nullptr ? XRRGetCrtcInfo(display, resources, report.crtc) : nullptr;
    if (crtc != nullptr && crtc->mode == report.setMode) {
      XRRSetCrtcConfig(display, resources, report.crtc, resources->timestamp, crtc->x, crtc->y,
                       report.desktopMode, crtc->rotation, crtc->outputs, crtc->noutput);
    }
    if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
    if (resources != nullptr) XRRFreeScreenResources(resources);
  }
  XCloseDisplay(display);
}

[[noreturn]] void RunGuardian(int socket, pid_t program) {
  // The terminal's and the session's signals go to the whole group; the
  // program answers them itself, and the guardian stays to see how it ends.
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU}) {
    std::signal(signal, SIG_IGN);
  }
  // Nothing of the program's stays open here but the socket, as descriptor
  // 3: a pipe that the program's output goes to closes when the program ends.
  dup2(socket, 3);
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
  close_range(4, ~0U, 0);
  prctl(PR_SET_NAME, "gravity-mode");

  // The socket closes when the program ends. The death signal is for a
  // program whose socket end some child of its own has kept open.
  struct sigaction wake {};
  wake.sa_handler = Interrupt;
  sigaction(SIGUSR1, &wake, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGUSR1);

  ModeReport last;
  while (getppid() == program) {
    ModeReport report;
    const ssize_t got = recv(3, &report, sizeof report, 0);
    if (got == sizeof report) {
      last = report;
    } else if (got != -1 || errno != EINTR) {
      break;  // the program has ended
    }
  }
  if (last.setMode != 0) RestoreDesktopMode(last);
  _exit(0);
}

}  // namespace

void StartModeGuardian() {
  if (channel >= 0 || !SingleThreaded()) return;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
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
}

void RememberDesktopModes(Display* display) {
  if (channel < 0 || !HasRandR12(display)) return;
  desktopModes = CrtcModes(display);
}

void ReportModeSet(Display* display) {
  if (channel < 0 || desktopModes.empty() || reported.setMode != 0) return;
  for (const CrtcMode& now : CrtcModes(display)) {
    for (const CrtcMode& then : desktopModes) {
      if (now.crtc == then.crtc && then.mode != None && now.mode != None && now.mode != then.mode) {
        Send({static_cast<std::uint32_t>(now.crtc), static_cast<std::uint32_t>(then.mode),
              static_cast<std::uint32_t>(now.mode)});
        return;
      }
    }
  }
}

void ReportModeRestored(Display* display) {
  if (channel < 0 || reported.setMode == 0) return;
  const XErrorHandler previous = XSetErrorHandler(IgnoreError);
  bool stillSet = false;
  for (const CrtcMode& now : CrtcModes(display)) {
    stillSet |= now.crtc == reported.crtc && now.mode == reported.setMode;
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!stillSet) Send({reported.crtc, reported.desktopMode, 0});
}

}  // namespace platform
