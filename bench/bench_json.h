// gravity-bench's reports as JSON (schema 3; docs/gravity-bench-json.md
// lists every field) and back, schema 2 included.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "bench/bench_report.h"

namespace bench {

// What is wrong with a file that should hold a report, in a few words that
// fit after its name ("is not JSON", "holds results of schema 1; ...").
class BadReport : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits of what a report file may be: larger or more deeply nested files
// are no result of gravity-bench, and reading them whole could exhaust
// memory or the stack.
inline constexpr std::size_t kMaxReportBytes = std::size_t{32} << 20;
inline constexpr int kMaxReportDepth = 16;
inline constexpr double kReportReadTimeoutS = 3;
inline constexpr std::size_t kMaxRoundsRead = 1000;

// The fields in a fixed order, the schema first.
nlohmann::ordered_json ToJson(const Report& report);

// The report as one line of JSON text, without the newline. Strings that
// are not valid UTF-8 (a processor's name is whatever the processor says)
// have their bad bytes replaced by U+FFFD rather than fail the write.
std::string JsonText(const Report& report);

// Throws BadReport for anything that is not a report of schema 2 or 3.
Report ReportFromJson(const nlohmann::ordered_json& json);

// Reads and checks a report file; throws BadReport saying what is wrong.
Report ReadReportFile(const std::string& path);

// The same for text already read.
Report ReportFromText(const std::string& text);

}  // namespace bench
