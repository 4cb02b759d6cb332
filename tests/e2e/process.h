// Starting the program under test and watching it end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// What to start and in what environment.
struct Launch {
  std::vector<std::string> argv = {};   // argv[0]: the program's path, or a name looked up in PATH
  std::vector<std::string> unset = {};  // variables taken out of the current environment
  std::vector<std::string> set = {};    // NAME=value, added or replacing
  std::string stderrPath = {};          // where stderr goes, when not empty
  bool ownProcessGroup = false;         // a process group of its own, as a shell's job has
  std::string stdoutPath = {};          // where stdout goes, when not empty
};

class Process {
 public:
  explicit Process(const Launch& launch);
  // Starts `path` with the current environment, less the variables named in
  // `unset`; its stderr goes to `stderrPath` when one is given.
  explicit Process(const std::string& path, const std::vector<std::string>& unset = {},
                   const std::string& stderrPath = "");
  ~Process();  // kills the process if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool Running();
  void Signal(int signal);

  // The exit status once the process has ended within `timeout`; a process
  // killed by a signal reads as 128 + signal.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  // The signal that killed the process, 0 when it exited by itself.
  int KilledBy() const { return killedBy_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  int killedBy_ = 0;
};

// The lines of a file that the program under test printed as its own
// ("gravity: ..."), in order.
std::vector<std::string> OwnMessages(const std::string& path);

}  // namespace e2e
