// One line of progress for a run that takes a while, rewritten in place on a
// terminal: shown only when both standard output and standard error are
// terminals, and only once the run has lasted long enough for a user to
// wonder; cleared before the results are printed.
#pragma once

#include <chrono>
#include <string>

namespace bench {

class ProgressLine {
 public:
  // `enabled` false (say for --json) keeps it silent whatever the terminal.
  explicit ProgressLine(bool enabled);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Shows `text` if the line is on, the run has lasted over a second and
  // the line was not rewritten in the last quarter of a second.
  void Show(const std::string& text);
  // Removes the line, leaving the cursor at the start of an empty line.
  void Clear();

 private:
  bool on_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
  std::size_t shownLength_ = 0;
};

}  // namespace bench
