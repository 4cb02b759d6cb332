/*
 * Writes a gravity-bench Report as JSON and reads one back with every field checked. ToJson lays
 * fields out in a fixed order, since ordered_json keeps insertion order, and adds per-series
 * figures derived from the stored ones. ReportFromText parses with a nesting limit. ReportFromJson
 * then checks the schema and reads each field through typed getters that throw BadReport naming
 * the field. ReadReportFile first reads the file within size and time bounds, and schema 3 reports
 * additionally carry rounds, frame times and the machine's name fields.
 */
#include "bench/bench_json.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "bench/bounded_read.h"

namespace bench {

// One JSON type for writing and reading: its code is in the program once.
using json = nlohmann::ordered_json;

namespace {

// An interval's bounds are written as a two-element array, [low, high].
json Bounds(const Interval& i) { return json::array({i.low, i.high}); }

// The median under `name`, its interval under `name`_ci95.
void PutInterval(json& j, const std::string& name, const Interval& i) {
  // For example, "cost_ns": 2.0 followed by "cost_ns_ci95": [1.9, 2.1]; GetInterval reads this
  // same pair back.
  j[name] = i.median;
  j[name + "_ci95"] = Bounds(i);
}

template <typename T>
json OrNull(const std::optional<T>& v) {
  // An empty optional is written as null, so the key is always present.
  return v ? json(*v) : json(nullptr);
}

// Checked reads: a field of the wrong type or out of range is refused by
// name rather than converted (4294967298 read as a 32-bit integer is 2).
[[noreturn]] void Malformed(const std::string& name) { throw BadReport("holds a malformed field " + name); }

// A missing key and a non-object parent are both refused here. That also keeps operator[] on a
// const value from being reached with an absent key.
const json& Field(const json& j, const std::string& name) {
  if (!j.is_object() || !j.contains(name)) throw BadReport("is a malformed gravity-bench result: no field " + name);
  return j[name];
}

// The unsigned test comes first because a value above the int64 maximum, such as 2^63, would turn
// negative when read as int64 and could pass the range test.
std::int64_t GetInt(const json& j, const std::string& name, std::int64_t low, std::int64_t high) {
  const json& v = Field(j, name);
  if (!v.is_number_integer()) Malformed(name);
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) Malformed(name);
  const std::int64_t x = v.get<std::int64_t>();
  if (x < low || x > high) Malformed(name);
  return x;
}

// The defaults keep the value within int32, so the narrowing cast cannot change it. Counts are
// non-negative unless a caller passes a lower bound.
std::int32_t GetInt32(const json& j, const std::string& name, std::int32_t low = 0,
                      std::int32_t high = std::numeric_limits<std::int32_t>::max()) {
  return static_cast<std::int32_t>(GetInt(j, name, low, high));
}

double AsNumber(const json& v, const std::string& name) {
  // Integers pass is_number too, so "cost_ns": 2 reads as 2.0.
  if (!v.is_number()) Malformed(name);
  const double x = v.get<double>();
  if (!std::isfinite(x)) Malformed(name);
  return x;
}

double GetNumber(const json& j, const std::string& name) { return AsNumber(Field(j, name), name); }

std::string GetString(const json& j, const std::string& name) {
  const json& v = Field(j, name);
  if (!v.is_string()) Malformed(name);
  return v.get<std::string>();
}

bool GetBool(const json& j, const std::string& name) {
  const json& v = Field(j, name);
  if (!v.is_boolean()) Malformed(name);
  return v.get<bool>();
}

Interval GetInterval(const json& j, const std::string& name) {
  Interval i;
  i.median = GetNumber(j, name);
  const json& bounds = Field(j, name + "_ci95");
  if (!bounds.is_array() || bounds.size() != 2) Malformed(name + "_ci95");
  i.low = AsNumber(bounds[0], name + "_ci95");
  i.high = AsNumber(bounds[1], name + "_ci95");
  return i;
}

// Every time must be above zero. An empty array passes here, so callers check the count
// themselves.
std::vector<double> GetTimes(const json& v, const std::string& name) {
  if (!v.is_array()) Malformed(name);
  std::vector<double> times;
  for (const json& t : v) {
    const double x = AsNumber(t, name);
    if (!(x > 0)) Malformed(name);
    times.push_back(x);
  }
  return times;
}

// All machine fields are written, but only system, kernel and start_time are read back.
json MachineJson(const MachineContext& m) {
  json j;
  j["start_time"] = m.startTime;
  j["system"] = m.system;
  j["kernel"] = m.kernel;
  j["arch"] = m.arch;
  j["hypervisor"] = OrNull(m.hypervisor);
  j["cpus_usable"] = m.cpusUsable;
  j["cpus_online"] = m.cpusOnline;
  j["governor"] = m.governor;
  j["frequency_driver"] = m.frequencyDriver;
  j["min_mhz"] = OrNull(m.minMhz);
  j["max_mhz"] = OrNull(m.maxMhz);
  j["hardware_max_mhz"] = OrNull(m.hardwareMaxMhz);
  j["boost"] = OrNull(m.boost);
  return j;
}

}  // namespace

// The derived figures (reference_ratio_to_bound, pair_visits_per_s, speedup) are computed on
// writing and never read back. Each is 0 when its divisor is not positive. For n = 1000 and a 2 ms
// median frame, pair_visits_per_s is 999000 / 0.002 = 4.995e8.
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
  j["rounds"] = r.rounds;
  j["reference_frames"] = r.referenceFrames;
  j["max_time_s"] = r.maxTimeS;
  j["run_s"] = r.runS;
  j["interval"] = r.intervalMethod;
  j["noisy"] = r.noisy;
  j["warnings"] = r.warnings;
  j["machine"] = MachineJson(r.machine);
  j["load"] = {{"measured", r.load.measured},
               {"per_processor", r.load.perProcessor},
               {"cpus", r.load.cpus},
               {"other_cores", r.load.otherCores},
               {"steal_cores", r.load.stealCores},
               {"share", r.load.share},
               {"quota_cores", OrNull(r.load.quotaCores)}};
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
    e["rounds"] = s.rounds;
    e["frames"] = s.frames;
    PutInterval(e, "frame_ms", s.frameMs);
    PutInterval(e, "cost_ns", s.costNs);
    PutInterval(e, "per_frame_ms", s.perFrameMs);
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
    e["round_ms"] = s.roundMs;
    e["frame_times_ms"] = s.frameTimesMs;
    results.push_back(e);
  }
  j["results"] = results;
  return j;
}

std::string JsonText(const Report& report) {
  // The text is written on one line with no indent. Invalid UTF-8 in a string is replaced with
  // U+FFFD instead of making dump throw.
  return ToJson(report).dump(-1, ' ', false, json::error_handler_t::replace);
}

Report ReportFromJson(const json& j) {
  // These two keys mark a report at all, so other JSON gets this message before any schema one.
  if (!j.is_object() || !j.contains("results") || !j.contains("count_at_40ms")) {
    throw BadReport("is not a gravity-bench result");
  }
  if (!j.contains("schema")) {
    throw BadReport("holds results of schema 1 (gravity-bench 1.0); --compare reads schemas 2 and 3");
  }
  const json& schema = j["schema"];
  if (!schema.is_number_integer()) throw BadReport("holds a schema that is not a whole number");
  // The schema is range-checked as int64 before the narrowing cast below.
  if (schema.get<std::int64_t>() < kOldestReadSchema || schema.get<std::int64_t>() > kReportSchema) {
    // The value is a plain integer here: printing it cannot recurse.
    throw BadReport("holds results of schema " + schema.dump() + "; --compare reads schemas 2 and 3");
  }
  try {
    Report r;
    r.schema = static_cast<std::int32_t>(schema.get<std::int64_t>());
    // This flag gates every field that schema 3 adds: rounds, per-frame times and the machine's
    // names.
    const bool rounds = r.schema >= 3;
    r.version = GetString(j, "version");
    r.cpu = GetString(j, "cpu");
    r.compiler = GetString(j, "compiler");
    r.flags = GetString(j, "flags");
    r.isa = GetString(j, "isa");
    // Only 1 or 2 threads are accepted, in both the top-level field and the count's.
    r.threads = GetInt32(j, "threads", 1, 2);
    r.fmafLatencyNs = GetNumber(j, "fmaf_latency_ns");
    r.count.capped = GetInt32(j, "count_at_40ms");
    // The uncapped count is read as 64 bits, with only negatives refused.
    r.count.uncapped = GetInt(j, "count_at_40ms_uncapped", 0, std::numeric_limits<std::int64_t>::max());
    r.minFrames = GetInt32(j, "frames");
    if (rounds) r.rounds = GetInt32(j, "rounds");
    r.referenceFrames = GetInt32(j, "reference_frames");
    r.maxTimeS = GetNumber(j, "max_time_s");
    r.runS = GetNumber(j, "run_s");
    r.intervalMethod = GetString(j, "interval");
    r.noisy = GetBool(j, "noisy");
    const json& warnings = Field(j, "warnings");
    if (!warnings.is_array()) Malformed("warnings");
    // Every warning must be a string; one entry of another type refuses the whole report.
    for (const json& w : warnings) {
      if (!w.is_string()) Malformed("warnings");
      r.warnings.push_back(w.get<std::string>());
    }
    const json& load = Field(j, "load");
    r.load.measured = GetBool(load, "measured");
    r.load.cpus = GetInt32(load, "cpus");
    r.load.otherCores = GetNumber(load, "other_cores");
    r.load.stealCores = GetNumber(load, "steal_cores");
    r.load.share = GetNumber(load, "share");
    const json& count = Field(j, "count");
    r.count.costN = GetInt32(count, "cost_n");
    r.count.costThreads = GetInt32(count, "cost_threads", 1, 2);
    r.count.costNs = GetInterval(count, "cost_ns");
    r.count.predictedMs = GetNumber(count, "predicted_frame_ms");
    r.count.confirmFrames = GetInt32(count, "confirm_frames");
    r.count.measuredMs = GetInterval(count, "measured_frame_ms");
    if (rounds) {
      // What was measured, read back for its name; the machine's other
      // figures are a record for people, and not needed to compare.
      const json& machine = Field(j, "machine");
      r.machine.system = GetString(machine, "system");
      r.machine.kernel = GetString(machine, "kernel");
      r.machine.startTime = GetString(machine, "start_time");
    }
    const json& results = Field(j, "results");
    if (!results.is_array()) Malformed("results");
    for (const json& e : results) {
      SeriesResult s;
      // The lower bound 2 keeps n(n−1) above zero, the pair count RoundCosts and ToJson divide by.
      s.n = GetInt32(e, "n", 2, 7500);
      s.frames = GetInt32(e, "frames");
      s.frameMs = GetInterval(e, "frame_ms");
      s.costNs = GetInterval(e, "cost_ns");
      s.referenceMs = GetNumber(e, "reference_ms");
      s.boundMs = GetNumber(e, "bound_ms");
      s.ratioToBound = GetInterval(e, "ratio_to_bound");
      s.cv = GetNumber(e, "cv");
      s.drift = GetNumber(e, "drift");
      s.helperUpper = GetNumber(e, "helper_upper");
      s.helperMoved = GetNumber(e, "helper_moved");
      if (rounds) {
        s.rounds = GetInt32(e, "rounds");
        s.perFrameMs = GetInterval(e, "per_frame_ms");
        s.roundMs = GetTimes(Field(e, "round_ms"), "round_ms");
        // The round times must be non-empty and match "rounds" exactly, and their number is capped
        // by kMaxRoundsRead.
        if (s.roundMs.size() != static_cast<std::size_t>(s.rounds) || s.roundMs.empty()) Malformed("round_ms");
        if (s.roundMs.size() > kMaxRoundsRead) {
          throw BadReport("holds more than " + std::to_string(kMaxRoundsRead) + " rounds at N = " +
                          std::to_string(s.n));
        }
        const json& frames = Field(e, "frame_times_ms");
        if (!frames.is_array()) Malformed("frame_times_ms");
        // Each element of frame_times_ms must itself be an array of positive times, one per round,
        // though their number is not checked against rounds.
        for (const json& round : frames) s.frameTimesMs.push_back(GetTimes(round, "frame_times_ms"));
      } else {
        // Schema 2 holds no per-frame interval, so the frame interval stands in for it.
        s.perFrameMs = s.frameMs;
      }
      // A duplicate N would make a count match twice when compared, so it refuses the report.
      for (const SeriesResult& earlier : r.results) {
        if (earlier.n == s.n) throw BadReport("holds N = " + std::to_string(s.n) + " twice");
      }
      r.results.push_back(std::move(s));
    }
    return r;
  } catch (const json::exception& e) {
    // Only plain values are read above, so this is a last guard: its text
    // reads "[json.exception.type_error.302] type must be number, ...".
    std::string what = e.what();
    // This drops the "[json.exception...] " prefix, keeping only the readable part of the
    // library's message.
    const std::size_t close = what.find("] ");
    throw BadReport("is a malformed gravity-bench result: " +
                    (close == std::string::npos ? what : what.substr(close + 2)));
  }
}

Report ReportFromText(const std::string& text) {
  // Anything nested deeper than a report ever is, is refused while parsing:
  // a deep value is never built, so nothing later recurses through it.
  bool tooDeep = false;
  // With exceptions off, a parse failure yields a discarded value instead of throwing. The
  // callback latches tooDeep, and once set every later event is discarded as well.
  const json j = json::parse(
      text,
      [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxReportDepth) tooDeep = true;
        return !tooDeep;
      },
      /*allow_exceptions=*/false);
  // Depth is tested before the discarded check, so deep input gets this message rather than "is
  // not JSON".
  if (tooDeep) throw BadReport("nests deeper than " + std::to_string(kMaxReportDepth) + " levels, as no result does");
  if (j.is_discarded()) throw BadReport("is not JSON");
  return ReportFromJson(j);
}

Report ReadReportFile(const std::string& path) {
  // The file is read under a byte limit and a timeout, and a refusal carries ReadBounded's own
  // error text.
  const BoundedRead read = ReadBounded(path, kMaxReportBytes, kReportReadTimeoutS);
  if (!read.ok) throw BadReport(read.error);
  return ReportFromText(read.text);
}

}  // namespace bench
