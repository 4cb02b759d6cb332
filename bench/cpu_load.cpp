#include "bench/cpu_load.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#endif

namespace bench {

std::optional<SystemTimes> ParseProcStat(std::string_view text, double ticksPerSecond) {
  // "cpu" and a space, then the figures: user nice system idle iowait irq
  // softirq steal; guest time is counted in user already, and kernels before
  // 2.6.11 end before steal.
  if (text.substr(0, 4) != "cpu " || !(ticksPerSecond > 0)) return std::nullopt;
  const std::size_t end = text.find('\n');
  const std::string line(text.substr(4, end == std::string_view::npos ? end : end - 4));
  std::vector<double> fields;
  const char* p = line.c_str();
  while (fields.size() < 8) {
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    if (end == p) break;
    fields.push_back(value);
    p = end;
  }
  if (fields.size() < 7) return std::nullopt;
  SystemTimes times;
  times.busy = (fields[0] + fields[1] + fields[2] + fields[5] + fields[6]) / ticksPerSecond;
  times.steal = fields.size() > 7 ? fields[7] / ticksPerSecond : 0;
  return times;
}

namespace {

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

#if defined(_WIN32)
double Seconds(const FILETIME& t) {  // FILETIME counts 100 ns units
  return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
}
#endif

}  // namespace

std::optional<CpuSample> ReadCpuSample() {
  CpuSample sample;
#if defined(_WIN32)
  FILETIME idle, kernel, user;
  if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
  // The system's kernel time includes its idle time.
  sample.systemBusy = Seconds(kernel) + Seconds(user) - Seconds(idle);
  FILETIME created, exited, processKernel, processUser;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &processKernel, &processUser)) return std::nullopt;
  sample.process = Seconds(processKernel) + Seconds(processUser);
#elif defined(__linux__)
  // The first line is all that is needed, and it is short.
  char text[512] = {};
  std::FILE* file = std::fopen("/proc/stat", "r");
  if (!file) return std::nullopt;
  const bool read = std::fgets(text, sizeof text, file) != nullptr;
  std::fclose(file);
  if (!read) return std::nullopt;
  const auto system = ParseProcStat(text, static_cast<double>(sysconf(_SC_CLK_TCK)));
  if (!system) return std::nullopt;
  sample.systemBusy = system->busy;
  sample.steal = system->steal;
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
  sample.process = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
#else
  return std::nullopt;
#endif
  sample.wall = WallSeconds();
  return sample;
}

LoadJudgement JudgeLoad(const CpuSample& before, const CpuSample& after, std::int32_t cpus, double threshold) {
  LoadJudgement j;
  j.cpus = std::max<std::int32_t>(cpus, 1);
  const double wall = after.wall - before.wall;
  if (!(wall > 0)) return j;
  // The system's and the process's clocks tick at different grains: a
  // difference below zero is rounding, not negative work.
  const double others = std::max(0.0, (after.systemBusy - before.systemBusy) - (after.process - before.process));
  const double steal = std::max(0.0, after.steal - before.steal);
  j.otherCores = others / wall;
  j.stealCores = steal / wall;
  j.share = (others + steal) / (wall * j.cpus);
  j.busy = j.share > threshold;
  return j;
}

std::string LoadWarning(const LoadJudgement& j) {
  if (!j.busy) return {};
  char text[256];
  auto percent = [](double x) { return static_cast<int>(x * 100 + 0.5); };
  if (j.stealCores > 0 && percent(j.stealCores) > 0 && percent(j.otherCores) > 0) {
    std::snprintf(text, sizeof text,
                  "other programs used %d %% of a core and the host gave %d %% of a core to other virtual "
                  "machines (steal) during the run (%d %% of the processor time it could use); the figures "
                  "may be slow",
                  percent(j.otherCores), percent(j.stealCores), percent(j.share));
  } else if (j.stealCores > j.otherCores) {
    std::snprintf(text, sizeof text,
                  "the host gave %d %% of a core to other virtual machines (steal) during the run (%d %% of the "
                  "processor time it could use); the figures may be slow",
                  percent(j.stealCores), percent(j.share));
  } else {
    std::snprintf(text, sizeof text,
                  "other programs used %d %% of a core during the run (%d %% of the processor time it could "
                  "use); the figures may be slow",
                  percent(j.otherCores), percent(j.share));
  }
  return text;
}

}  // namespace bench
