#include "platform/x11_errors.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace platform {
namespace {

extern "C" int OnBrokenConnection(Display* display) {
  // stderr is unbuffered, and nothing here goes through the connection.
  std::fprintf(stderr, "gravity: lost the display: the connection to %s broke\n",
               DisplayString(display));
  _exit(1);
}

struct RecordedError {
  bool seen = false;
  int code = 0;
  int request = 0;
  int minorRequest = 0;
  char text[160] = "";
};

RecordedError recorded;

// Xlib allows no requests in an error handler; the error's text is looked
// up locally.
extern "C" int RecordError(Display* display, XErrorEvent* event) {
  if (!recorded.seen) {
    recorded.seen = true;
    recorded.code = event->error_code;
    recorded.request = event->request_code;
    recorded.minorRequest = event->minor_code;
    XGetErrorText(display, event->error_code, recorded.text, sizeof recorded.text);
  }
  return 0;
}

}  // namespace

void EndProcessOnLostDisplay() { XSetIOErrorHandler(OnBrokenConnection); }

XErrorTrap::XErrorTrap() {
  recorded = RecordedError{};
  previous_ = XSetErrorHandler(RecordError);
}

XErrorTrap::~XErrorTrap() { XSetErrorHandler(previous_); }

std::string XErrorTrap::FirstError(Display* display) {
  if (display != nullptr) XSync(display, False);
  if (!recorded.seen) return "";
  std::string text = "X error " + std::to_string(recorded.code);
  if (recorded.text[0] != '\0') text += std::string(" (") + recorded.text + ")";
  return text + " in request " + std::to_string(recorded.request) + "." +
         std::to_string(recorded.minorRequest);
}

}  // namespace platform
