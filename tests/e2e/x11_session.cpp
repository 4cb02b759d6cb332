/*
 * Wraps one Xlib connection for end-to-end tests: it finds windows by title through a tree walk,
 * sends client messages as a window manager or pager would, reads the root window's pixels into a
 * Screenshot, and queries or switches RandR modes. Every request goes through display_, which
 * stays null when no display name is given or opening fails; members other than connected() and
 * the destructor use it without checking, so the session must be connected first. An error handler
 * that ignores errors is installed before connecting, so requests on windows that have vanished
 * fail instead of ending the test.
 */
#include "x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstdlib>

namespace e2e {
namespace {

std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  // A zero mask has no bit to find, and the shift loop below would never end on it.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  // Scales the field to 0..255: for mask 0xFF0000 the shift is 16 and max is 255, so pixel
  // 0x804020 gives 0x80 = 128; for a 5-bit mask 0x1F, a field of 31 gives 255.
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// Depth first in XQueryTree's order: each child's name is checked before its subtree is searched,
// and the walk stops at the first match.
Window Search(Display* display, Window parent, const std::string& title) {
  Window root, ignored;
  Window* children = nullptr;
  unsigned int count = 0;
  // A failed query, as on a window that has just gone, counts as no match.
  if (XQueryTree(display, parent, &root, &ignored, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (title == name) found = children[i];
      XFree(name);
    }
    if (found == 0) found = Search(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Windows come and go while a test looks at them (a program starting or
// ending); a request about one that has just gone fails with BadWindow,
// and Xlib's default handler would end the test program for it.
extern "C" int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool Screenshot::WritePpm(const std::string& path) const {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // Binary PPM: a P6 header, then three bytes per pixel, row by row from the top left.
  std::fprintf(file, "P6\n%d %d\n255\n", width_, height_);
  for (const Rgb& p : pixels_) {
    const unsigned char bytes[3] = {p.r, p.g, p.b};
    std::fwrite(bytes, 1, 3, file);
  }
  // The result of fclose is the answer, so a write error that shows only when buffered data is
  // flushed still fails.
  return std::fclose(file) == 0;
}

// An unset DISPLAY gives an empty name, which leaves the session unconnected.
X11Session::X11Session() : X11Session(std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "") {}

X11Session::X11Session(const std::string& display) {
  if (display.empty()) return;
  XSetErrorHandler(IgnoreError);
  display_ = XOpenDisplay(display.c_str());
}

X11Session::~X11Session() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

Window X11Session::FindWindow(const std::string& title) {
  return Search(display_, DefaultRootWindow(display_), title);
}

void X11Session::SendCloseRequest(Window window) {
  // Sent to the window itself with an empty event mask, which Xlib delivers to the client that
  // created the window.
  SendClientMessage(window, "WM_PROTOCOLS",
                    static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False)), window,
                    NoEventMask);
}

Screenshot X11Session::Capture() {
  const Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, root, &attributes);
  XImage* image = XGetImage(display_, root, 0, 0, attributes.width, attributes.height, AllPlanes,
                            ZPixmap);
  // The size is computed in size_t, so width times height cannot overflow int.
  std::vector<Rgb> pixels(static_cast<std::size_t>(attributes.width) * attributes.height);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      pixels[static_cast<std::size_t>(y) * attributes.width + x] = {
          Channel(p, image->red_mask), Channel(p, image->green_mask), Channel(p, image->blue_mask)};
    }
  }
  XDestroyImage(image);
  return Screenshot(attributes.width, attributes.height, std::move(pixels));
}

X11Session::Mode X11Session::CurrentMode() {
  Mode mode;
  XRRScreenResources* resources =
      XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_));
  if (resources == nullptr) return mode;
  // Stops after the first CRTC whose mode yields a nonzero rate; inactive CRTCs have mode None and
  // are skipped below.
  for (int c = 0; c < resources->ncrtc && mode.hertz == 0; ++c) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, resources->crtcs[c]);
    if (crtc == nullptr) continue;
    for (int m = 0; m < resources->nmode; ++m) {
      const XRRModeInfo& info = resources->modes[m];
      if (crtc->mode == None || info.id != crtc->mode || info.hTotal == 0 || info.vTotal == 0) {
        continue;
      }
      // The refresh rate is the dot clock over pixels per frame: 86,400,000 Hz / (1800 * 800) = 60
      // Hz, and adding 0.5 before truncation rounds to the nearest whole hertz.
      const double hertz = static_cast<double>(info.dotClock) / (info.hTotal * info.vTotal);
      mode = {static_cast<int>(info.width), static_cast<int>(info.height),
              static_cast<int>(hertz + 0.5)};
    }
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(resources);
  return mode;
}

bool X11Session::SetMode(int hertz) {
  // The wanted mode keeps the current size; only the rounded rate changes.
  const Mode now = CurrentMode();
  XRRScreenResources* resources =
      XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_));
  if (resources == nullptr) return false;
  RRMode wanted = None;
  for (int m = 0; m < resources->nmode; ++m) {
    const XRRModeInfo& info = resources->modes[m];
    if (static_cast<int>(info.width) == now.width && static_cast<int>(info.height) == now.height &&
        info.hTotal != 0 && info.vTotal != 0 &&
        static_cast<int>(static_cast<double>(info.dotClock) / (info.hTotal * info.vTotal) + 0.5) ==
            hertz) {
      // Several modes can match; the last one in the list is kept.
      wanted = info.id;
    }
  }
  bool set = false;
  for (int c = 0; c < resources->ncrtc && wanted != None && !set; ++c) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, resources->crtcs[c]);
    if (crtc == nullptr) continue;
    if (crtc->mode != None) {
      // Only the first CRTC that shows a mode is set, and it keeps its position, rotation and
      // outputs.
      set =
          XRRSetCrtcConfig(display_, resources, resources->crtcs[c], CurrentTime, crtc->x, crtc->y,
                           wanted, crtc->rotation, crtc->outputs, crtc->noutput) == Success;
    }
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(resources);
  return set;
}

unsigned long X11Session::LastModeSet() {
  XRRScreenResources* resources =
      XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_));
  // Returns 0 when the resources cannot be read.
  if (resources == nullptr) return 0;
  const unsigned long time = resources->timestamp;
  XRRFreeScreenResources(resources);
  return time;
}

// Sent to the root window with the substructure masks, where a window manager following the
// desktop conventions listens for such requests.
void X11Session::Activate(Window window) {
  // 2: the request comes from a pager.
  SendClientMessage(window, "_NET_ACTIVE_WINDOW", 2, DefaultRootWindow(display_),
                    SubstructureRedirectMask | SubstructureNotifyMask);
}

void X11Session::SendClientMessage(Window window, const char* type, long first, Window to,
                                   long mask) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, type, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  // CurrentTime fills the timestamp slot that both WM_DELETE_WINDOW and _NET_ACTIVE_WINDOW carry
  // as their second word.
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, to, False, mask, &event);
  // Flushed at once, because nothing here waits for a reply that would push the request out.
  XFlush(display_);
}

bool X11Session::Minimised(Window window) {
  const Atom state = XInternAtom(display_, "WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  const bool iconic = XGetWindowProperty(display_, window, state, 0, 2, False, state, &type,
                                         &format, &count, &left, &data) == Success &&
                      format == 32 && count >= 1 &&
                      reinterpret_cast<const long*>(data)[0] == IconicState;
  // Freed whether or not the property matched.
  if (data != nullptr) XFree(data);
  return iconic;
}

Window X11Session::OpenWindow(const std::string& title) {
  const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 300, 200,
                                            0, 0, WhitePixel(display_, DefaultScreen(display_)));
  XStoreName(display_, window, title.c_str());
  XMapWindow(display_, window);
  XFlush(display_);
  return window;
}

bool X11Session::WindowManagerRuns() {
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  const bool found =
      XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW,
                         &type, &format, &count, &left, &data) == Success &&
      type == XA_WINDOW && count == 1;
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace e2e
