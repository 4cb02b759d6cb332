// What a run of gravity-bench ran on, recorded with its figures so that a
// result can be judged later: the processor's name, the compiler, the date,
// the system, whether it is a virtual machine, and the processors' count
// and frequency policy.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_report.h"

namespace bench {

// The processor's brand string (CPUID), or "unknown". Its bytes are as the
// processor gives them, which a hypervisor may set to anything.
std::string CpuName();

// The compiler of this build and its version.
std::string CompilerName();

// The machine now, `usable` being the processors of the affinity mask
// (empty where unknown).
MachineContext ReadMachineContext(const std::vector<std::int32_t>& usable);

}  // namespace bench
