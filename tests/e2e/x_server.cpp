#include "x_server.h"

#include <poll.h>
#include <unistd.h>

#include <string>

namespace e2e {

PrivateXServer::PrivateXServer(int width, int height) {
  // Xvfb writes the display number it found free to -displayfd once it
  // takes connections.
  int ready[2];
  if (pipe(ready) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_.emplace(Launch{{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                          "-nolisten", "tcp", "-noreset"},
                         {},
                         {},
                         "/dev/null"});
  close(ready[1]);

  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  char c = 0;
  while (server_->Started() && poll(&wait, 1, 10000) == 1 && read(ready[0], &c, 1) == 1 &&
         c != '\n') {
    number += c;
  }
  close(ready[0]);
  if (!number.empty()) name_ = ":" + number;
}

void PrivateXServer::Kill() { server_.reset(); }

}  // namespace e2e
