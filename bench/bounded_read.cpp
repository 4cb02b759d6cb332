/*
 * Reads a named file whole into a string and refuses anything past a byte limit. On POSIX systems
 * it also refuses a file that stays silent past a deadline. The result holds either the text with
 * ok set, or a short error with empty text. The Windows build reads in blocks with stdio and
 * ignores the time limit. The other build opens without blocking and waits for each block with
 * poll against one steady-clock deadline.
 */
#include "bench/bounded_read.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace bench {

namespace {

std::string TooLarge(std::size_t maxBytes) {
  // The limit is shown in whole MiB by shifting right 20 bits: 16 << 20 shows as 16, and a limit
  // under 1 MiB shows as 0.
  return "is larger than " + std::to_string(maxBytes >> 20) + " MiB, more than a result of gravity-bench holds";
}

}  // namespace

#if defined(_WIN32)

BoundedRead ReadBounded(const std::string& path, std::size_t maxBytes, double) {
  BoundedRead r;
  // Cleared first, so that an fopen that fails without setting errno gives "no such file" and not
  // an older message.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    r.error = std::string("cannot be read: ") + (errno ? std::strerror(errno) : "no such file");
    return r;
  }
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    // Checked before appending, so the text never grows past maxBytes: a file of exactly maxBytes
    // passes, and one more byte fails.
    if (r.text.size() + got > maxBytes) {
      std::fclose(file);
      r.error = TooLarge(maxBytes);
      r.text.clear();
      return r;
    }
    r.text.append(buffer, got);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    r.error = "cannot be read";
    r.text.clear();
    return r;
  }
  r.ok = true;
  return r;
}

#else

BoundedRead ReadBounded(const std::string& path, std::size_t maxBytes, double timeoutS) {
  BoundedRead r;
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole read, not each block: with timeoutS 10, a pipe that gives a
  // block every second still fails after 10 s in all.
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutS));
  // Not blocking, so that opening a pipe does not wait for a writer and a
  // read never waits longer than the poll allows.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    r.error = std::string("cannot be read: ") + std::strerror(errno);
    return r;
  }
  char buffer[65536];
  for (;;) {
    // Milliseconds left, truncated; with under 1 ms left, poll is skipped and ready is 0, which
    // counts as the time being up.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
    // A signal during poll retries with whatever time is left, against the same deadline.
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      // The seconds shown are truncated, so 2.5 shows as 2.
      r.error = "gave no complete data within " + std::to_string(static_cast<int>(timeoutS)) +
                " s (a pipe nobody writes?)";
      break;
    }
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read that finds nothing yet or is interrupted goes back to poll, which keeps the deadline
    // in force.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got < 0) {
      r.error = std::string("cannot be read: ") + std::strerror(errno);
      break;
    }
    // End of file is the only way to ok; every other exit leaves ok false, and the text is cleared
    // below.
    if (got == 0) {
      r.ok = true;
      break;
    }
    if (r.text.size() + static_cast<std::size_t>(got) > maxBytes) {
      r.error = TooLarge(maxBytes);
      break;
    }
    r.text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!r.ok) r.text.clear();
  return r;
}

#endif

}  // namespace bench
