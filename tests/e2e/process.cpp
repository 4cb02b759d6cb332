/*
 * Starts a child with posix_spawnp in an environment built from the current one, with named
 * variables removed and assignments added, and with optional stdout and stderr files and an
 * optional process group of its own. Running reaps the child without blocking and records its
 * status once; Signal, WaitExit and the destructor all rely on that cached result.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

// True only when the whole name matches: for HOME, "HOME=/x" matches but "HOMEDIR=/x" does not,
// since the character after the prefix must be '='.
bool Named(const char* entry, const std::string& name) {
  return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

std::string NameOf(const std::string& assignment) {
  return assignment.substr(0, assignment.find('='));
}

}  // namespace

Process::Process(const Launch& launch) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool drop = false;
    for (const std::string& name : launch.unset) drop |= Named(*entry, name);
    // Variables that `set` assigns are dropped here and appended below, so each name appears once,
    // with its new value.
    for (const std::string& assignment : launch.set) drop |= Named(*entry, NameOf(assignment));
    if (!drop) env.emplace_back(*entry);
  }
  env.insert(env.end(), launch.set.begin(), launch.set.end());
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // Copied because argv needs mutable char pointers and launch is const.
  std::vector<std::string> args = launch.argv;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!launch.stderrPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, launch.stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!launch.stdoutPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, launch.stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (launch.ownProcessGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  if (args.empty() || posix_spawnp(&pid_, args[0].c_str(), &actions, &attributes, argv.data(),
                                   envp.data()) != 0) {
    // An empty argv or a failed spawn leaves pid_ at -1, so Started() is false and Running() never
    // calls waitpid.
    pid_ = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

Process::Process(const std::string& path, const std::vector<std::string>& unset,
                 const std::string& stderrPath)
    : Process(Launch{{path}, unset, {}, stderrPath}) {}

Process::~Process() {
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Process::Running() {
  // Once status_ is set, the child has been reaped and its pid must not be waited on again.
  if (pid_ < 0 || status_) return false;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) == pid_) {
    killedBy_ = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    // A child killed by SIGKILL (9) gives status_ 137 and killedBy_ 9.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return false;
  }
  return true;
}

void Process::Signal(int signal) {
  if (Running()) kill(pid_, signal);
}

std::optional<int> Process::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more check catches an exit during the last sleep; status_ stays empty if the child still
  // runs.
  Running();
  return status_;
}

std::vector<std::string> OwnMessages(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("gravity: ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace e2e
