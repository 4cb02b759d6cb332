// Errors on the X connection under the SDL layer.
//
// Xlib's own handlers end the process with exit(), which runs the exit
// hook, which closes the mode through SDL, which waits on the connection:
// on a connection that broke it never returns. These handlers end the
// process themselves instead.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace platform {

// From here on a broken connection (the server ended, the session closed)
// prints "gravity: lost the display: ..." and ends the process with status
// 1 at once, with no further call into X, GL or SDL. The handler is the
// process's, for every connection.
void EndProcessOnLostDisplay();

// While one exists, X protocol errors are recorded instead of ending the
// process. Destroying it puts the previous handler back.
class XErrorTrap {
 public:
  XErrorTrap();
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits until `display` has answered every request sent so far, then
  // describes the first error recorded, or returns "" when there was none.
  // `display` may be null when there is no connection to wait for.
  std::string FirstError(Display* display);

 private:
  XErrorHandler previous_;
};

}  // namespace platform
