#include "platform/x11_errors.h"

#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace platform {
namespace {

void WriteToStderr(const char* text) {
  const std::size_t length = std::strlen(text);
  for (std::size_t done = 0; done < length;) {
    const ssize_t written = write(STDERR_FILENO, text + done, length - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// Runs inside whichever Xlib call found the connection broken, on any
// thread, so it keeps to what cannot wait or allocate: the display's name
// is read from the structure, the line goes out with write(), the process
// ends with _exit(). Nothing goes through the connection.
extern "C" int OnBrokenConnection(Display* display) {
  const char* name = DisplayString(display);
  WriteToStderr("gravity: lost the display: the connection to ");
  WriteToStderr(name != nullptr ? name : "the X server");
  WriteToStderr(" broke\n");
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
