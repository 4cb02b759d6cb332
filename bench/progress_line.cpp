#include "bench/progress_line.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define GRAVITY_ISATTY(stream) _isatty(_fileno(stream))
#else
#include <unistd.h>
#define GRAVITY_ISATTY(stream) isatty(fileno(stream))
#endif

namespace bench {

using Clock = std::chrono::steady_clock;

ProgressLine::ProgressLine(bool enabled)
    : on_(enabled && GRAVITY_ISATTY(stdout) && GRAVITY_ISATTY(stderr)), start_(Clock::now()), last_(start_) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Show(const std::string& text) {
  if (!on_) return;
  const auto now = Clock::now();
  if (now - start_ < std::chrono::seconds(1) || (shownLength_ > 0 && now - last_ < std::chrono::milliseconds(250))) {
    return;
  }
  last_ = now;
  // Spaces over what is left of a longer earlier line: a carriage return and
  // plain characters work on every console, escape sequences not on all.
  std::string line = text;
  if (text.size() < shownLength_) line.append(shownLength_ - text.size(), ' ');
  std::fputc('\r', stderr);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  shownLength_ = text.size();
}

void ProgressLine::Clear() {
  if (!on_ || shownLength_ == 0) return;
  std::fputc('\r', stderr);
  std::fputs(std::string(shownLength_, ' ').c_str(), stderr);
  std::fputc('\r', stderr);
  std::fflush(stderr);
  shownLength_ = 0;
}

}  // namespace bench
