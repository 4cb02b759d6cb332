// Reading a file that may be anything a user names: a regular file, but also
// /dev/zero, a huge file, a directory or a pipe nobody writes. The read stops
// at a size limit and at a time limit instead of running out of memory or
// waiting forever.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

struct BoundedRead {
  bool ok = false;
  std::string text;   // the whole file, when ok
  std::string error;  // otherwise what went wrong, in a few words: "cannot be read: No such file or directory"
};

// The whole of `path` if it holds at most `maxBytes` and gives them within
// `timeoutS` seconds (a pipe or device that gives nothing is refused once the
// time is up; on Windows the time limit is not applied).
BoundedRead ReadBounded(const std::string& path, std::size_t maxBytes, double timeoutS);

}  // namespace bench
