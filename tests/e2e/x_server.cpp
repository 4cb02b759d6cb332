/*
 * Starts an X server with -displayfd pointing at a pipe, then reads the display number it writes
 * back, one byte at a time until a newline.
 */
#include "x_server.h"

#include <poll.h>
#include <unistd.h>

#include <string>

namespace e2e {

std::string StartXServer(Launch launch, std::optional<Process>* server) {
  int ready[2];
  if (pipe(ready) != 0) return "";
  launch.argv.insert(launch.argv.end(), {"-displayfd", std::to_string(ready[1])});
  server->emplace(launch);
  // Closing the parent's write end lets read hit EOF once the server exits; each byte waits at
  // most 10 s.
  close(ready[1]);

  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  char c = 0;
  while ((*server)->Started() && poll(&wait, 1, 10000) == 1 && read(ready[0], &c, 1) == 1 &&
         c != '\n') {
    number += c;
  }
  close(ready[0]);
  return number.empty() ? "" : ":" + number;
}

PrivateXServer::PrivateXServer(int width, int height) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  name_ = StartXServer(
      Launch{{"Xvfb", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {}, {}, "/dev/null"},
      &server_);
}

void PrivateXServer::Kill() { server_.reset(); }

}  // namespace e2e
