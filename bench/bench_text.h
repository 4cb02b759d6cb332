// A report of gravity-bench as people read it: the run, a table with one
// count of particles a line and the per-frame detail on a second line, the
// count at 40 ms and the load. With `markdown`, the table is a Markdown
// table, for pasting into an issue or a page.
#pragma once

#include <string>

#include "bench/bench_report.h"

namespace bench {

std::string FormatReport(const Report& report, bool markdown);

}  // namespace bench
