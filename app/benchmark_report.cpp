/*
 * Builds the single line a timed run prints, as space-separated key=value pairs or as one JSON
 * object. Two helpers stop text from breaking that line: one blanks control characters for the
 * plain form, and the other escapes text for JSON.
 */
#include "app/benchmark_report.h"

#include <cstdio>

namespace app {
namespace {

// Bytes below 0x20 and 0x7f become spaces, so a newline or tab in the renderer's name cannot split
// the line. Bytes from 0x80 up are kept, so UTF-8 passes through.
std::string PlainText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out += u < 0x20 || u == 0x7f ? ' ' : c;
  }
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string BenchmarkLine(const BenchmarkResult& r, bool json, std::string_view version) {
  const std::string particles = std::to_string(r.hud.particles);
  const std::string fps = std::to_string(r.hud.frameRate);
  const std::string width = std::to_string(r.width);
  const std::string height = std::to_string(r.height);
  if (json) {
    return "{\"version\":" + JsonString(version) + ",\"particles\":" + particles +
           ",\"fps\":" + fps + ",\"width\":" + width + ",\"height\":" + height +
           ",\"renderer\":" + JsonString(r.renderer) + "}";
  }
  return "particles=" + particles + " fps=" + fps + " display=" + width + "x" + height +
         " renderer=" + PlainText(r.renderer);
}

}  // namespace app
