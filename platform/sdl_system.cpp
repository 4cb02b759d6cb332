// The platform layer over SDL2: window, GL context, keyboard, clocks.

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/keep_freed_memory.h"
#include "platform/system.h"
#include "platform/x11_errors.h"
#include "platform/x11_mode_guardian.h"

namespace platform {
namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
bool onX11 = false;
Display* x11Display = nullptr;  // SDL's connection, once a window has shown it
volatile std::sig_atomic_t terminationSignal = 0;

// The first termination signal is kept for the frame loop, which ends the
// process at its next key query with the desktop mode restored. A second
// one while the first is still waiting there (start-up or a frame stuck
// somewhere) takes the signal's default action at once: it is blocked while
// this handler runs, so it is delivered the moment the handler returns.
extern "C" void OnTerminationSignal(int signal) {
  if (terminationSignal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  terminationSignal = signal;
}

// SDL turns SIGINT and SIGTERM into a quit event by default, and this
// program ignores quit requests, so it would be immune to Ctrl+C and kill.
// It keeps the signals for itself instead. SIGHUP (the terminal closing)
// ends it the same way.
void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// A descriptor from 0 to 2 that the launcher left closed (`gravity 2>&-`)
// would go to the next thing opened, the display connection say, and every
// line written to stderr (this program's, a GL driver's) would go into it.
// /dev/null takes those places first.
void OpenClosedStdio() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", O_RDWR);  // the lowest free descriptor: fd
    if (null > fd) close(null);
  }
}

// What was tried when no display could be opened: X's DISPLAY, and
// Wayland's socket when one is named.
std::string DisplaysTried() {
  const char* x = std::getenv("DISPLAY");
  std::string tried = x != nullptr && *x != '\0' ? "DISPLAY=" + std::string(x) + " cannot be opened"
                                                 : std::string("DISPLAY is unset");
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && *wayland != '\0') {
    tried += ", nor WAYLAND_DISPLAY=" + std::string(wayland);
  }
  return tried;
}

bool InitVideo(std::string* error) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  OpenClosedStdio();
  KeepFreedMemory();
  // A Wayland client finds its server through XDG_RUNTIME_DIR unless told
  // an absolute socket; without either SDL's attempt can only fail, and
  // the Wayland library says so on stderr in words of its own.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr && std::getenv("WAYLAND_SOCKET") == nullptr &&
      (wayland == nullptr || wayland[0] != '/')) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  InstallSignalHandlers();
  // Before SDL and the GL driver start threads of their own.
  StartModeGuardian();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *error = DisplaysTried();
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing (or is
  // steered to them through SDL_VIDEODRIVER). A program that runs on
  // invisibly is worse than one that says it cannot.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
      std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0) {
    *error = DisplaysTried();
    SDL_Quit();
    return false;
  }
  onX11 = std::strcmp(driver, "x11") == 0;
  if (onX11) EndProcessOnLostDisplay();
  return true;
}

// The window's X connection, or null. It stays open after the window has
// gone (see CloseWindow).
Display* X11Display() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

bool CreateWindowAndContext(std::int32_t width, std::int32_t height, std::int32_t refresh,
                            std::string* error) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

  window = SDL_CreateWindow("gravity", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                            height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (window == nullptr) {
    *error = SDL_GetError();
    return false;
  }
  // Ask for the size at the requested rate; if the display has no such mode,
  // take the size without a refresh rate, for which SDL takes the desktop's
  // own: the desktop keeps its mode.
  SDL_DisplayMode wanted{SDL_PIXELFORMAT_RGB888, width, height, refresh, nullptr};
  SDL_DisplayMode closest;
  if (SDL_GetClosestDisplayMode(0, &wanted, &closest) == nullptr || closest.w != width ||
      closest.h != height || closest.refresh_rate != refresh) {
    wanted.refresh_rate = 0;
  }
  if (onX11) {
    x11Display = X11Display();
    // The window is hidden: the mode changes only when it shows, and the
    // guardian knows by then what to restore.
    if (x11Display != nullptr) ReportModeWanted(x11Display, width, height, wanted.refresh_rate);
  }
  SDL_SetWindowDisplayMode(window, &wanted);
  if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
    *error = SDL_GetError();
    CloseWindow();
    return false;
  }
  context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    *error = std::string("OpenGL 3.3 could not be had: ") + SDL_GetError();
    CloseWindow();
    return false;
  }
  // Showing the window switches the display to the mode; SDL leaves a
  // display that already shows it alone.
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  if (x11Display != nullptr) ReportModeSet(x11Display);
  SDL_DisableScreenSaver();
  return true;
}

std::int32_t VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= 0 && key < 128) return key;  // space, digits, punctuation: same codes
  return -1;
}

}  // namespace

bool QueryDesktopSize(ScreenSize* size, std::string* error) {
  if (!InitVideo(error)) return false;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
    *error = SDL_GetError();
    return false;
  }
  size->width = desktop.w;
  size->height = desktop.h;
  return true;
}

bool OpenWindow(std::int32_t width, std::int32_t height, std::int32_t refresh, std::string* error) {
  if (!InitVideo(error)) return false;
  if (!onX11) return CreateWindowAndContext(width, height, refresh, error);
  // A GL driver that cannot be loaded or cannot make the context may answer
  // with an X error, and Xlib's default handler would end the process.
  bool opened = false;
  std::string xError;
  {
    XErrorTrap trap;
    opened = CreateWindowAndContext(width, height, refresh, error);
    xError = trap.FirstError(x11Display);
  }
  // SDL or the GL driver may have put in handlers of their own meanwhile.
  EndProcessOnLostDisplay();
  if (xError.empty()) return opened;
  if (opened) CloseWindow();
  // The errors of a context that cannot be made arrive asynchronously,
  // often after SDL has already said something less to the point.
  *error = (opened ? "" : "OpenGL 3.3 could not be had: ") + xError;
  return false;
}

// SDL stays initialised and its display connection open until the process
// ends, which closes it. Closing it here would make the GL driver unload
// itself while the process still runs, taking with it the names that leak
// checkers need to tell the driver's blocks from the program's.
void CloseWindow() {
  if (context != nullptr) SDL_GL_DeleteContext(context);
  context = nullptr;
  if (window != nullptr) SDL_DestroyWindow(window);  // restores the desktop mode
  window = nullptr;
  if (x11Display != nullptr) ReportModeRestored(x11Display);
}

void* GetGLProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

void SetSwapInterval(std::int32_t interval) { SDL_GL_SetSwapInterval(interval); }

void SwapWindowBuffers() { SDL_GL_SwapWindow(window); }

void MovePointer(std::int32_t x, std::int32_t y) { SDL_WarpMouseInWindow(window, x, y); }

void HandleMessages(KeyCounter& keys) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_KEYDOWN:
        if (event.key.repeat == 0) keys.KeyDown(VirtualKey(event.key.keysym.sym));
        break;
      case SDL_KEYUP:
        keys.KeyUp(VirtualKey(event.key.keysym.sym));
        break;
      default:  // close requests (SDL_QUIT, SDL_WINDOWEVENT_CLOSE) are ignored
        break;
    }
  }
}

int TerminationRequest() { return terminationSignal; }

std::uint32_t Milliseconds() { return SDL_GetTicks(); }

void SleepMilliseconds(std::uint32_t milliseconds) { SDL_Delay(milliseconds); }

std::int64_t PerformanceCounter() { return static_cast<std::int64_t>(SDL_GetPerformanceCounter()); }

std::int64_t PerformanceFrequency() {
  return static_cast<std::int64_t>(SDL_GetPerformanceFrequency());
}

}  // namespace platform
