#include "xorg_server.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "x_server.h"

namespace e2e {
namespace {

// 1800 x 800 pixels a frame, blanking included: the dot clock of r Hz is
// 1.44 r MHz, so every mode runs at exactly its whole rate.
std::string Modeline(int hertz) {
  const int kilohertz = 1440 * hertz;
  return "  Modeline \"1366x768_" + std::to_string(hertz) + "\" " +
         std::to_string(kilohertz / 1000) + "." + std::to_string(kilohertz % 1000 / 10) +
         " 1366 1400 1500 1800 768 770 775 800 +hsync +vsync\n";
}

// No input devices (the tests type through XTEST), no virtual terminal of
// its own: it runs without a seat or a tty.
std::string Config(const std::vector<int>& hertz) {
  std::string modelines, modes;
  for (const int rate : hertz) {
    modelines += Modeline(rate);
    modes += " \"1366x768_" + std::to_string(rate) + "\"";
  }
  return "Section \"ServerFlags\"\n"
         "  Option \"AutoAddDevices\" \"false\"\n"
         "  Option \"AutoEnableDevices\" \"false\"\n"
         "  Option \"DontVTSwitch\" \"true\"\n"
         "EndSection\n"
         "Section \"Device\"\n"
         "  Identifier \"card\"\n"
         "  Driver \"dummy\"\n"
         "  VideoRam 65536\n"
         "EndSection\n"
         "Section \"Monitor\"\n"
         "  Identifier \"monitor\"\n"
         "  HorizSync 30.0 - 100.0\n"
         "  VertRefresh 40.0 - 100.0\n" +
         modelines +
         "EndSection\n"
         "Section \"Screen\"\n"
         "  Identifier \"screen\"\n"
         "  Device \"card\"\n"
         "  Monitor \"monitor\"\n"
         "  DefaultDepth 24\n"
         "  SubSection \"Display\"\n"
         "    Depth 24\n"
         "    Modes" +
         modes +
         "\n"
         "    Virtual 1366 768\n"
         "  EndSubSection\n"
         "EndSection\n";
}

}  // namespace

PrivateXorgServer::PrivateXorgServer(const std::vector<int>& hertz) {
  std::string folder = "/tmp/gravity-xorg-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return;
  folder_ = folder;
  const std::string config = folder + "/xorg.conf";
  std::ofstream(config) << Config(hertz);
  log_ = folder + "/xorg.log";

  // It does not reset when its last client leaves. Audit level 2 records
  // every connection with the client's process id.
  stderr_ = folder + "/stderr.txt";
  name_ = StartXServer(Launch{{"Xorg", "-config", config, "-logfile", log_, "-nolisten", "tcp",
                               "-noreset", "-novtswitch", "-sharevts", "-audit", "2"},
                              {},
                              {},
                              stderr_},
                       &server_);
}

std::string PrivateXorgServer::Errors() const {
  std::ifstream in(log_);
  std::string errors;
  for (std::string line; std::getline(in, line);) {
    if (line.find("(EE)") != std::string::npos) errors += line + "\n";
  }
  return errors;
}

std::vector<pid_t> PrivateXorgServer::ClientPids() const {
  // AUDIT: <date>: <server pid>: client 3 connected from local host ( uid=0 gid=0 pid=1234 )
  std::ifstream in(stderr_);
  std::vector<pid_t> pids;
  for (std::string line; std::getline(in, line);) {
    if (line.find("connected from local host") == std::string::npos) continue;
    const std::size_t at = line.find(" pid=");
    if (at != std::string::npos) pids.push_back(std::stoi(line.substr(at + 5)));
  }
  return pids;
}

PrivateXorgServer::~PrivateXorgServer() {
  Kill();
  if (folder_.empty()) return;
  for (const char* file : {"/xorg.conf", "/xorg.log", "/xorg.log.old", "/stderr.txt"}) {
    unlink((folder_ + file).c_str());
  }
  rmdir(folder_.c_str());
}

void PrivateXorgServer::Kill() {
  if (!server_) return;
  server_.reset();
  if (name_.empty()) return;
  const std::string number = name_.substr(1);
  unlink(("/tmp/.X" + number + "-lock").c_str());
  unlink(("/tmp/.X11-unix/X" + number).c_str());
}

}  // namespace e2e
