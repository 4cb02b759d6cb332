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
};

RecordedError recorded;

extern "C" int RecordError(Display*, XErrorEvent* event) {
  if (!recorded.seen) {
    recorded = {true, event->error_code, event->request_code, event->minor_code};
  }
  return 0;
}

}  // namespace

void EndProcessOnLostDisplay() { XSetIOErrorHandler(OnBrokenConnection); }

XErrorTrap::XErrorTrap() {
  recorded = {};
  previous_ = XSetErrorHandler(RecordError);
}

XErrorTrap::~XErrorTrap() { XSetErrorHandler(previous_); }

std::string XErrorTrap::FirstError(Display* display) {
  if (display != nullptr) XSync(display, False);
  if (!recorded.seen) return "";
  char text[256] = "";
  if (display != nullptr) XGetErrorText(display, recorded.code, text, sizeof text);
  return "X error " + std::to_string(recorded.code) + (text[0] != '\0' ? " (" + std::string(text) + ")" : "") +
         " in request " + std::to_string(recorded.request) + "." +
         std::to_string(recorded.minorRequest);
}

}  // namespace platform
