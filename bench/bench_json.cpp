#include "bench/bench_json.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

namespace bench {

// One JSON type for writing and reading: its code is in the program once.
using json = nlohmann::ordered_json;

namespace {

json Bounds(const Interval& i) { return json::array({i.low, i.high}); }

// The median under `name`, its interval under `name`_ci95.
void PutInterval(json& j, const std::string& name, const Interval& i) {
  j[name] = i.median;
  j[name + "_ci95"] = Bounds(i);
}

Interval GetInterval(const json& j, const std::string& name) {
  Interval i;
  i.median = j.at(name).get<double>();
  const json& bounds = j.at(name + "_ci95");
  if (!bounds.is_array() || bounds.size() != 2) throw BadReport("holds a malformed field " + name + "_ci95");
  i.low = bounds[0].get<double>();
  i.high = bounds[1].get<double>();
  return i;
}

}  // namespace

json ToJson(const Report& r) {
  json j;
  j["schema"] = r.schema;
  j["version"] = r.version;
  j["cpu"] = r.cpu;
  j["compiler"] = r.compiler;
  j["flags"] = r.flags;
  j["isa"] = r.isa;
  j["threads"] = r.threads;
  j["fmaf_latency_ns"] = r.fmafLatencyNs;
  j["count_at_40ms"] = r.count.capped;
  j["count_at_40ms_uncapped"] = r.count.uncapped;
  j["frames"] = r.minFrames;
  j["reference_frames"] = r.referenceFrames;
  j["max_time_s"] = r.maxTimeS;
  j["run_s"] = r.runS;
  j["interval"] = r.intervalMethod;
  j["noisy"] = r.noisy;
  j["warnings"] = r.warnings;
  j["load"] = {{"measured", r.load.measured},
               {"cpus", r.load.cpus},
               {"other_cores", r.load.otherCores},
               {"steal_cores", r.load.stealCores},
               {"share", r.load.share}};
  json count;
  count["cost_n"] = r.count.costN;
  count["cost_threads"] = r.count.costThreads;
  PutInterval(count, "cost_ns", r.count.costNs);
  count["predicted_frame_ms"] = r.count.predictedMs;
  count["confirm_frames"] = r.count.confirmFrames;
  PutInterval(count, "measured_frame_ms", r.count.measuredMs);
  j["count"] = count;
  json results = json::array();
  for (const SeriesResult& s : r.results) {
    json e;
    const double pairs = static_cast<double>(s.n) * (s.n - 1);
    e["n"] = s.n;
    e["frames"] = s.frames;
    PutInterval(e, "frame_ms", s.frameMs);
    PutInterval(e, "cost_ns", s.costNs);
    e["reference_ms"] = s.referenceMs;
    e["bound_ms"] = s.boundMs;
    PutInterval(e, "ratio_to_bound", s.ratioToBound);
    e["reference_ratio_to_bound"] = s.boundMs > 0 ? s.referenceMs / s.boundMs : 0.0;
    e["pair_visits_per_s"] = s.frameMs.median > 0 ? pairs / (s.frameMs.median * 1e-3) : 0.0;
    e["speedup"] = s.frameMs.median > 0 ? s.referenceMs / s.frameMs.median : 0.0;
    e["cv"] = s.cv;
    e["drift"] = s.drift;
    e["helper_upper"] = s.helperUpper;
    e["helper_moved"] = s.helperMoved;
    results.push_back(e);
  }
  j["results"] = results;
  return j;
}

Report ReportFromJson(const json& j) {
  if (!j.is_object() || !j.contains("results") || !j.contains("count_at_40ms")) {
    throw BadReport("is not a gravity-bench result");
  }
  if (!j.contains("schema")) {
    throw BadReport("holds results of schema 1 (gravity-bench 1.0); --compare reads schema 2");
  }
  if (!j["schema"].is_number_integer() || j["schema"].get<std::int64_t>() != kReportSchema) {
    throw BadReport("holds results of schema " + j["schema"].dump() + "; --compare reads schema 2");
  }
  try {
    Report r;
    r.version = j.at("version").get<std::string>();
    r.cpu = j.at("cpu").get<std::string>();
    r.compiler = j.at("compiler").get<std::string>();
    r.flags = j.at("flags").get<std::string>();
    r.isa = j.at("isa").get<std::string>();
    r.threads = j.at("threads").get<std::int32_t>();
    r.fmafLatencyNs = j.at("fmaf_latency_ns").get<double>();
    r.count.capped = j.at("count_at_40ms").get<std::int32_t>();
    r.count.uncapped = j.at("count_at_40ms_uncapped").get<std::int64_t>();
    r.minFrames = j.at("frames").get<std::int32_t>();
    r.referenceFrames = j.at("reference_frames").get<std::int32_t>();
    r.maxTimeS = j.at("max_time_s").get<double>();
    r.runS = j.at("run_s").get<double>();
    r.intervalMethod = j.at("interval").get<std::string>();
    r.noisy = j.at("noisy").get<bool>();
    r.warnings = j.at("warnings").get<std::vector<std::string>>();
    const json& load = j.at("load");
    r.load.measured = load.at("measured").get<bool>();
    r.load.cpus = load.at("cpus").get<std::int32_t>();
    r.load.otherCores = load.at("other_cores").get<double>();
    r.load.stealCores = load.at("steal_cores").get<double>();
    r.load.share = load.at("share").get<double>();
    const json& count = j.at("count");
    r.count.costN = count.at("cost_n").get<std::int32_t>();
    r.count.costThreads = count.at("cost_threads").get<std::int32_t>();
    r.count.costNs = GetInterval(count, "cost_ns");
    r.count.predictedMs = count.at("predicted_frame_ms").get<double>();
    r.count.confirmFrames = count.at("confirm_frames").get<std::int32_t>();
    r.count.measuredMs = GetInterval(count, "measured_frame_ms");
    const json& results = j.at("results");
    if (!results.is_array()) throw BadReport("holds a malformed field results");
    for (const json& e : results) {
      SeriesResult s;
      s.n = e.at("n").get<std::int32_t>();
      s.frames = e.at("frames").get<std::int32_t>();
      s.frameMs = GetInterval(e, "frame_ms");
      s.costNs = GetInterval(e, "cost_ns");
      s.referenceMs = e.at("reference_ms").get<double>();
      s.boundMs = e.at("bound_ms").get<double>();
      s.ratioToBound = GetInterval(e, "ratio_to_bound");
      s.cv = e.at("cv").get<double>();
      s.drift = e.at("drift").get<double>();
      s.helperUpper = e.at("helper_upper").get<double>();
      s.helperMoved = e.at("helper_moved").get<double>();
      r.results.push_back(s);
    }
    return r;
  } catch (const json::exception& e) {
    // e.what() reads "[json.exception.out_of_range.403] key 'cpu' not
    // found": the part after the bracket says what is missing.
    std::string what = e.what();
    const std::size_t close = what.find("] ");
    throw BadReport("is a malformed gravity-bench result: " +
                    (close == std::string::npos ? what : what.substr(close + 2)));
  }
}

Report ReadReportFile(const std::string& path) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw BadReport(std::string("cannot be read: ") + (errno ? std::strerror(errno) : "no such file"));
  std::string text;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw BadReport("cannot be read");
  const json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) throw BadReport("is not JSON");
  return ReportFromJson(j);
}

}  // namespace bench
