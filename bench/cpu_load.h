// Whether other programs took processor time while gravity-bench ran.
//
// The busy time of the processors the run may use (its affinity mask; every
// process and the kernel) and the process's own CPU time are read at the
// start and at the end of the run; what those processors were busy with
// beyond this process, plus the time a hypervisor gave to other virtual
// machines while they wanted to run (steal), is what others took. Measured
// against the processor time the run could have used (its wall time on each
// of those processors), more than a few per cent means the frames may have
// been slowed down. Processors outside the mask do not count: load there
// cannot slow the run, and on a large machine it would hide a busy core of
// the run's own among many idle ones.
//
// On Linux the figures come from the cpuN lines of /proc/stat; on Windows
// GetSystemTimes gives only the whole system's figures, which count every
// processor whether the run may use it or not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Cumulative times in seconds since some fixed point of the system.
struct CpuSample {
  double systemBusy = 0;  // the counted processors, every process and the kernel
  double steal = 0;       // taken by the hypervisor (0 where unknown)
  double process = 0;     // this process, all its threads
  double wall = 0;        // a steady clock
  std::int32_t cpus = 0;  // processors counted
  bool perProcessor = false;  // the counted processors are the run's own
};

// The busy and steal times of the processors listed in `cpus`, summed over
// their lines of /proc/stat ("cpuN user nice system idle iowait irq softirq
// steal ..." in clock ticks), or of the first line ("cpu ...", the whole
// system) when `cpus` is empty. Listed processors without a line (offline
// ones) are left out of `counted`; nothing when no line fits.
struct SystemTimes {
  double busy = 0;
  double steal = 0;
  std::int32_t counted = 0;
};
std::optional<SystemTimes> ParseProcStat(std::string_view text, double ticksPerSecond,
                                         const std::vector<std::int32_t>& cpus = {});

// The processors this process may run on, from its affinity mask; empty
// where the system does not say (then the whole system is counted).
std::vector<std::int32_t> UsableProcessors();

// A cgroup's CPU quota in processors, from the text of cgroup v2's cpu.max
// ("200000 100000" is 2) or cgroup v1's quota and period; nothing for
// "max", a quota of -1 or text that is neither.
std::optional<double> ParseCpuMax(std::string_view text);
std::optional<double> ParseCfsQuota(std::string_view quota, std::string_view period);

// The quota of this process's cgroup, where one is set and readable.
std::optional<double> ReadCpuQuota();

// This system's figures now, for the processors in `cpus` (see
// ParseProcStat); nothing where they cannot be read.
std::optional<CpuSample> ReadCpuSample(const std::vector<std::int32_t>& cpus);

// The share of the processor time the run could use above which the machine
// counts as busy.
inline constexpr double kBusyShare = 0.05;

struct LoadJudgement {
  double otherCores = 0;  // others' busy time over the run's wall time
  double stealCores = 0;  // steal time over the run's wall time
  std::int32_t cpus = 1;  // processors the run could use
  double share = 0;       // (others + steal) / (cpus x wall)
  bool busy = false;      // share > threshold
};

LoadJudgement JudgeLoad(const CpuSample& before, const CpuSample& after, std::int32_t cpus,
                        double threshold = kBusyShare);

// The warning for a busy judgement, naming the cause and its size, e.g.
// "other programs used 48 % of a core during the run (24 % of the processor
// time it could use); the figures may be slow"; empty when not busy.
std::string LoadWarning(const LoadJudgement& judgement);

}  // namespace bench
