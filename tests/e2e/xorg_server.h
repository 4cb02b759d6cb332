// A real X server of a test's own: Xorg with the dummy video driver, whose
// RandR modes can be switched like a monitor's, on a display number it
// picks itself. Needs root.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "process.h"

namespace e2e {

class PrivateXorgServer {
 public:
  // Starts Xorg with a 1366 x 768 screen that has one mode per refresh rate
  // in `hertz` (whole rates, exactly), the desktop in the first, besides the
  // driver's own modes of other sizes; waits until it takes connections.
  // name() is empty when it could not be started.
  explicit PrivateXorgServer(const std::vector<int>& hertz);
  ~PrivateXorgServer();
  PrivateXorgServer(const PrivateXorgServer&) = delete;
  PrivateXorgServer& operator=(const PrivateXorgServer&) = delete;

  const std::string& name() const { return name_; }  // ":N"
  std::string Errors() const;  // the lines of the server's log that report errors
  // The process ids of every local client that has connected so far, as the
  // server's audit trail records them: a connection however short shows.
  std::vector<pid_t> ClientPids() const;
  void Kill();                 // SIGKILL, and waits for it; its lock and socket go too

 private:
  std::optional<Process> server_;
  std::string folder_;  // the configuration and the logs, removed at the end
  std::string name_;
  std::string log_;
  std::string stderr_;  // the audit trail goes here unbuffered
};

}  // namespace e2e
