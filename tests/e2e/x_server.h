// An X server of a test's own (Xvfb on a display number it picks itself),
// for tests that take the server away from under the program.
#pragma once

#include <optional>
#include <string>

#include "process.h"

namespace e2e {

// Starts the X server of `launch` with "-displayfd N" added to its options
// and waits until it takes connections (it writes the display number it
// found free to that descriptor then), for up to 10 s. Returns ":N", or an
// empty name when it did not start; `server` holds the process either way.
std::string StartXServer(Launch launch, std::optional<Process>* server);

class PrivateXServer {
 public:
  // Starts Xvfb with one screen of width x height and waits until it takes
  // connections; name() is empty when it could not be started. Destroying
  // it kills the server if it still runs.
  PrivateXServer(int width, int height);
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& name() const { return name_; }  // ":N"
  void Kill();                                        // SIGKILL, and waits for it

 private:
  std::optional<Process> server_;
  std::string name_;
};

}  // namespace e2e
