// The first line of a small text file of the system's: a sysfs or cgroup
// setting such as "schedutil" or "max 100000".
#pragma once

#include <string>

namespace bench {

// The first line of `path` without its line end, at most 255 characters;
// empty when the file cannot be read.
std::string FirstLine(const std::string& path);

}  // namespace bench
