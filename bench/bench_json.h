// gravity-bench's reports as JSON (schema 2; docs/gravity-bench-json.md
// lists every field) and back.
#pragma once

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

// The fields in a fixed order, the schema first.
nlohmann::ordered_json ToJson(const Report& report);

// Throws BadReport for anything that is not a schema 2 report.
Report ReportFromJson(const nlohmann::ordered_json& json);

// Reads and checks a report file; throws BadReport saying what is wrong.
Report ReadReportFile(const std::string& path);

}  // namespace bench
