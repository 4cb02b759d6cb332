/*
 * Measures how much processor time others took during a run by sampling cumulative busy, steal and
 * own-process times before and after it. On Linux the system side comes from /proc/stat lines
 * chosen by the affinity mask, and on Windows from GetSystemTimes. The process side comes from
 * getrusage or GetProcessTimes. JudgeLoad turns two samples into cores taken and a share of the
 * available time, and LoadWarning words a busy judgement. ReadCpuQuota looks for a cgroup CPU
 * limit, walking from the process's own cgroup v2 group up to the root before trying cgroup v1.
 */
#include "bench/cpu_load.h"

#include "bench/first_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace bench {

namespace {

// The figures after a line's name: user nice system idle iowait irq softirq
// steal; guest time is counted in user already, and kernels before 2.6.11
// end before steal. Nothing when there are fewer than seven.
std::optional<SystemTimes> LineTimes(std::string_view figures, double ticksPerSecond) {
  // Copied so that strtod sees a terminating NUL, which a string_view need not have.
  const std::string line(figures);
  std::vector<double> fields;
  const char* p = line.c_str();
  // At most eight figures are read, so guest columns are never added; strtod leaves end at p when
  // no number follows, which ends the loop.
  while (fields.size() < 8) {
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    if (end == p) break;
    fields.push_back(value);
    p = end;
  }
  if (fields.size() < 7) return std::nullopt;
  SystemTimes times;
  // Idle and iowait (fields 3 and 4) are left out; 100 ticks of user and 50 of system at 100 ticks
  // a second give 1.5 s busy.
  times.busy = (fields[0] + fields[1] + fields[2] + fields[5] + fields[6]) / ticksPerSecond;
  times.steal = fields.size() > 7 ? fields[7] / ticksPerSecond : 0;
  times.counted = 1;
  return times;
}

}  // namespace

std::optional<SystemTimes> ParseProcStat(std::string_view text, double ticksPerSecond,
                                         const std::vector<std::int32_t>& cpus) {
  if (!(ticksPerSecond > 0)) return std::nullopt;
  SystemTimes sum;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline is still read: npos takes the whole rest and empties the text.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.substr(0, 3) != "cpu") continue;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    // The characters between "cpu" and the first space: empty for the summary line, "12" for
    // cpu12.
    const std::string_view name = line.substr(3, space - 3);
    bool wanted = false;
    if (cpus.empty()) {
      wanted = name.empty();
    } else if (!name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos) {
      const long id = std::strtol(std::string(name).c_str(), nullptr, 10);
      wanted = std::find(cpus.begin(), cpus.end(), id) != cpus.end();
    }
    if (!wanted) continue;
    const auto times = LineTimes(line.substr(space), ticksPerSecond);
    if (!times) continue;
    sum.busy += times->busy;
    sum.steal += times->steal;
    sum.counted += 1;
    // Without a list only the summary line is wanted, so the scan stops at the first one counted.
    if (cpus.empty()) break;
  }
  if (sum.counted == 0) return std::nullopt;
  return sum;
}

std::optional<double> ParseCpuMax(std::string_view text) {
  const std::string s(text);
  char* end = nullptr;
  const double quota = std::strtod(s.c_str(), &end);
  // Both v2's "max" and v1's -1 end here, the first because strtod reads no number and the second
  // because it is not above 0; "200000 100000" gives 2.
  if (end == s.c_str() || !(quota > 0)) return std::nullopt;  // "max", or no number
  const char* rest = end;
  const double period = std::strtod(rest, &end);
  if (end == rest || !(period > 0)) return std::nullopt;
  return quota / period;
}

std::optional<double> ParseCfsQuota(std::string_view quota, std::string_view period) {
  // Joins the two v1 files into the v2 form so one parser serves both; an unreadable quota file
  // gives empty text and so no quota.
  return ParseCpuMax(std::string(quota) + " " + std::string(period));
}

namespace {

double WallSeconds() {
  // The steady clock's epoch is unspecified, so only the difference of two of these values means
  // anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

#if defined(_WIN32)
double Seconds(const FILETIME& t) {  // FILETIME counts 100 ns units
  // The high and low 32-bit halves are joined into one 64-bit count before scaling, so 10,000,000
  // units make 1 s.
  return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
}
#endif

}  // namespace

std::vector<std::int32_t> UsableProcessors() {
  std::vector<std::int32_t> cpus;
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    // If the affinity call fails the list stays empty, and the callers then count the whole
    // system.
    for (std::int32_t c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &set)) cpus.push_back(c);
    }
  }
#endif
  return cpus;
}


std::optional<double> ReadCpuQuota() {
#if defined(__linux__)
  // cgroup v2: "0::/path" in /proc/self/cgroup; the quota may be set on the
  // process's own group or any above it, and the smallest counts.
  std::FILE* file = std::fopen("/proc/self/cgroup", "r");
  std::string path;
  if (file) {
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
      std::string l(line);
      if (l.rfind("0::", 0) == 0) {
        // The newline and trailing slashes are dropped, so the root "/" becomes empty and each
        // group path joins "/sys/fs/cgroup" without a doubled slash.
        path = l.substr(3);
        while (!path.empty() && (path.back() == '\n' || path.back() == '/')) path.pop_back();
      }
    }
    std::fclose(file);
  }
  std::optional<double> smallest;
  // Walks up the tree: for /a/b it reads a/b, then a, then the root, and it stops after the empty
  // path; with no "0::" line only the root is read.
  for (;;) {
    const auto quota = ParseCpuMax(FirstLine("/sys/fs/cgroup" + path + "/cpu.max"));
    // An unreadable file gives an empty line, which ParseCpuMax rejects, so levels without a quota
    // are passed over.
    if (quota && (!smallest || *quota < *smallest)) smallest = quota;
    if (path.empty()) break;
    path.erase(path.rfind('/'));
  }
  if (smallest) return smallest;
  // cgroup v1, where the cpu controller is mounted on its own.
  return ParseCfsQuota(FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"),
                       FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_period_us"));
#else
  return std::nullopt;
#endif
}

std::optional<CpuSample> ReadCpuSample([[maybe_unused]] const std::vector<std::int32_t>& cpus) {
  CpuSample sample;
#if defined(_WIN32)
  FILETIME idle, kernel, user;
  if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
  // The system's kernel time includes its idle time.
  sample.systemBusy = Seconds(kernel) + Seconds(user) - Seconds(idle);
  FILETIME created, exited, processKernel, processUser;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &processKernel, &processUser)) return std::nullopt;
  sample.process = Seconds(processKernel) + Seconds(processUser);
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  sample.cpus = static_cast<std::int32_t>(info.dwNumberOfProcessors);
#elif defined(__linux__)
  // The whole file, which on a large machine holds hundreds of lines.
  std::string text;
  std::FILE* file = std::fopen("/proc/stat", "r");
  if (!file) return std::nullopt;
  char buffer[8192];
  std::size_t got;
  // The check follows each fread, so the loop ends once 16 MiB are held and the block just read is
  // dropped.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (std::size_t{16} << 20)) {
    text.append(buffer, got);
  }
  std::fclose(file);
  // sysconf gives the tick rate of /proc/stat's figures; a failing call gives -1, which
  // ParseProcStat refuses.
  const auto system = ParseProcStat(text, static_cast<double>(sysconf(_SC_CLK_TCK)), cpus);
  if (!system) return std::nullopt;
  sample.systemBusy = system->busy;
  sample.steal = system->steal;
  sample.cpus = system->counted;
  sample.perProcessor = !cpus.empty();
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
  // Seconds and microseconds are summed apart and then joined, giving user plus system time.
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
  // At least 1, so the share below never divides by zero processors.
  j.cpus = std::max<std::int32_t>(cpus, 1);
  const double wall = after.wall - before.wall;
  if (!(wall > 0)) return j;
  // The system's and the process's clocks tick at different grains: a
  // difference below zero is rounding, not negative work.
  const double others = std::max(0.0, (after.systemBusy - before.systemBusy) - (after.process - before.process));
  const double steal = std::max(0.0, after.steal - before.steal);
  j.otherCores = others / wall;
  j.stealCores = steal / wall;
  // For example, 0.48 s of others in a 1 s run on 2 processors gives a share of 0.24, busy against
  // the default 0.05.
  j.share = (others + steal) / (wall * j.cpus);
  j.busy = j.share > threshold;
  return j;
}

std::string LoadWarning(const LoadJudgement& j) {
  if (!j.busy) return {};
  char text[256];
  // Rounds to the nearest whole per cent: 0.476 gives 48.
  auto percent = [](double x) { return static_cast<int>(x * 100 + 0.5); };
  // Both causes are named only when each rounds to at least 1 %; otherwise only the larger of the
  // two is named.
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
