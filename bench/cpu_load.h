// Whether other programs took processor time while gravity-bench ran.
//
// The system's busy time (all processors, everyone) and the process's own
// CPU time are read at the start and at the end of the run; what the system
// was busy with beyond this process, plus the time a hypervisor gave to other
// virtual machines while this one wanted to run (steal), is what others took.
// Measured against the processor time the run could have used (its wall time
// on every processor it may run on), more than a few per cent means the
// frames may have been slowed down.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bench {

// Cumulative times in seconds since some fixed point of the system.
struct CpuSample {
  double systemBusy = 0;  // all processors, every process and the kernel
  double steal = 0;       // taken by the hypervisor (0 where unknown)
  double process = 0;     // this process, all its threads
  double wall = 0;        // a steady clock
};

// The busy and steal times of the first line of /proc/stat ("cpu  user nice
// system idle iowait irq softirq steal ..." in clock ticks); nothing when
// the text does not hold such a line.
struct SystemTimes {
  double busy = 0;
  double steal = 0;
};
std::optional<SystemTimes> ParseProcStat(std::string_view text, double ticksPerSecond);

// This system's figures now; nothing where they cannot be read.
std::optional<CpuSample> ReadCpuSample();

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
