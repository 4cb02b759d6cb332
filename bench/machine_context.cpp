/*
 * Gathers a snapshot of the machine for a benchmark report: the start time in UTC, the hypervisor
 * bit, the processor's brand, the compiler, the system, kernel and architecture, the processor
 * counts, and on Linux the frequency policy of the first usable processor. ReadMachineContext
 * fills a MachineContext field by field, each platform branch setting its own fields. A read that
 * fails leaves its field as the struct's default. The Linux helpers read sysfs through FirstLine
 * and turn missing or malformed text into nullopt.
 */
#include "bench/machine_context.h"

#include "bench/first_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/utsname.h>
#include <unistd.h>
#endif

namespace bench {

namespace {

#if defined(__linux__)
// A frequency in kHz as sysfs gives it, in MHz.
std::optional<double> Mhz(const std::string& path) {
  const std::string text = FirstLine(path);
  char* end = nullptr;
  const double khz = std::strtod(text.c_str(), &end);
  // strtod leaves `end` at the start when no number is read, and !(khz > 0) also rejects zero,
  // negatives and NaN; "2400000" gives 2400 MHz.
  if (text.empty() || end == text.c_str() || !(khz > 0)) return std::nullopt;
  return khz / 1000;
}

std::optional<bool> Flag(const std::string& path, bool oneMeans) {
  const std::string text = FirstLine(path);
  // Only exactly "0" or "1" count; with oneMeans false the meaning flips, so no_turbo reading "1"
  // gives false (boost off).
  if (text == "0" || text == "1") return (text == "1") == oneMeans;
  return std::nullopt;
}
#endif

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#if defined(_WIN32)
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::optional<bool> HypervisorPresent() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int a, b, c, d;
  // CPUID leaf 1, ECX bit 31; off x86, or if the leaf is unavailable, the result is nullopt
  // (unknown) rather than false.
  if (__get_cpuid(1, &a, &b, &c, &d)) return (c >> 31) & 1u;  // the hypervisor-present bit
#endif
  return std::nullopt;
}

}  // namespace

std::string CpuName() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int regs[12];
  // The brand string needs extended leaves 0x80000002 to 0x80000004, each giving 16 bytes in EAX,
  // EBX, ECX, EDX order, 48 bytes in all.
  unsigned int top = __get_cpuid_max(0x80000000u, nullptr);
  if (top >= 0x80000004u) {
    for (unsigned int k = 0; k < 3; ++k) {
      __get_cpuid(0x80000002u + k, &regs[4 * k], &regs[4 * k + 1], &regs[4 * k + 2], &regs[4 * k + 3]);
    }
    char brand[49];
    std::memcpy(brand, regs, 48);
    // The terminator at index 48 bounds the string even when all 48 bytes are non-zero.
    brand[48] = '\0';
    std::string s(brand);
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    // Leading and trailing spaces are trimmed; a brand of nothing but spaces falls through to
    // "unknown".
    if (first != std::string::npos) return s.substr(first, last - first + 1);
  }
#endif
  return "unknown";
}

std::string CompilerName() {
#if defined(__clang__)
  return std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
  return std::string("GCC ") + __VERSION__;
#else
  return "unknown";
#endif
}

MachineContext ReadMachineContext(const std::vector<std::int32_t>& usable) {
  MachineContext m;
  m.startTime = UtcNow();
  m.hypervisor = HypervisorPresent();
  // Zero when the affinity list is empty, which the fallbacks below then fill.
  m.cpusUsable = static_cast<std::int32_t>(usable.size());
#if defined(_WIN32)
  m.system = "Windows";
  // GetVersionEx reports what the program's manifest claims; ntdll's
  // RtlGetVersion the version itself.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    auto get = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (get && get(&info) == 0) {
      m.kernel = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
                 std::to_string(info.dwBuildNumber);
    }
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  m.cpusOnline = static_cast<std::int32_t>(info.dwNumberOfProcessors);
  m.arch = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? "x86_64" : "other";
  DWORD_PTR process = 0, system = 0;
  if (m.cpusUsable == 0 && GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    // Each `process &= process - 1` clears the lowest set bit, so the loop counts set bits: a mask
    // 0b1011 gives 3.
    for (; process; process &= process - 1) ++m.cpusUsable;
  }
#else
  utsname name{};
  if (uname(&name) == 0) {
    m.system = name.sysname;
    m.kernel = std::string(name.release) + " " + name.version;
    m.arch = name.machine;
  }
  m.cpusOnline = static_cast<std::int32_t>(sysconf(_SC_NPROCESSORS_ONLN));
#endif
  // hardware_concurrency may itself return 0, so cpusUsable can still end at 0.
  if (m.cpusUsable == 0) m.cpusUsable = static_cast<std::int32_t>(std::thread::hardware_concurrency());
#if defined(__linux__)
  // The cpufreq directory of the first usable processor, or of cpu0 when the list is empty: usable
  // {4, 5} gives ".../cpu4/cpufreq/".
  const std::string policy = "/sys/devices/system/cpu/cpu" + std::to_string(usable.empty() ? 0 : usable.front()) +
                             "/cpufreq/";
  m.governor = FirstLine(policy + "scaling_governor");
  m.frequencyDriver = FirstLine(policy + "scaling_driver");
  m.minMhz = Mhz(policy + "scaling_min_freq");
  m.maxMhz = Mhz(policy + "scaling_max_freq");
  m.hardwareMaxMhz = Mhz(policy + "cpuinfo_max_freq");
  m.boost = Flag("/sys/devices/system/cpu/cpufreq/boost", true);
  // When the generic boost file is missing or unreadable, intel_pstate's no_turbo is read instead,
  // its meaning inverted.
  if (!m.boost) m.boost = Flag("/sys/devices/system/cpu/intel_pstate/no_turbo", false);
#endif
  return m;
}

}  // namespace bench
