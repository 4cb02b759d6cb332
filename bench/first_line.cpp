/*
 * Gives the first line of a small system file, up to 255 characters, without its trailing \n or
 * \r, or empty text when unreadable.
 */
#include "bench/first_line.h"

#include <cstdio>

namespace bench {

std::string FirstLine(const std::string& path) {
  char text[256] = {};
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return {};
  const bool read = std::fgets(text, sizeof text, file) != nullptr;
  std::fclose(file);
  if (!read) return {};
  std::string line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace bench
