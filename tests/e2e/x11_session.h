// A test's view of an X display: finding the program's window, sending it
// what a window manager would, and reading the screen back.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

class Screenshot {
 public:
  Screenshot(int width, int height, std::vector<Rgb> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  bool WritePpm(const std::string& path) const;

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

class X11Session {
 public:
  X11Session();  // connects to $DISPLAY
  explicit X11Session(const std::string& display);
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  bool connected() const { return display_ != nullptr; }

  // The first top-level window titled `title`, or 0.
  Window FindWindow(const std::string& title);

  // WM_PROTOCOLS / WM_DELETE_WINDOW: what a window manager sends on Alt+F4.
  void SendCloseRequest(Window window);

  Screenshot Capture();

  // The mode of the first CRTC that shows one (RandR): its size and its
  // refresh rate rounded to whole hertz. All 0 without one.
  struct Mode {
    int width = 0, height = 0, hertz = 0;
  };
  Mode CurrentMode();
  // Sets the mode of that size and rate on that CRTC, as a user's display
  // settings would; false when there is none or the server refuses it.
  bool SetMode(int hertz);
  // The server's time of the last mode set on any CRTC, whoever set it.
  unsigned long LastModeSet();

  // What a pager asks of a window manager: give `window` the focus (raising
  // it, and restoring it when it is minimised).
  void Activate(Window window);
  // Whether the window manager has minimised `window` (ICCCM's IconicState).
  bool Minimised(Window window);
  // A plain top-level window of this connection's own, shown.
  Window OpenWindow(const std::string& title);
  // Whether a window manager that follows the desktop conventions runs.
  bool WindowManagerRuns();

 private:
  // Sends `window` a 32-bit client message of `type`, data {first,
  // CurrentTime}, to the window `to` with the event mask `mask`.
  void SendClientMessage(Window window, const char* type, long first, Window to, long mask);

  Display* display_ = nullptr;
};

}  // namespace e2e
