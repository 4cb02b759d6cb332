/*
 * Renders a Report as the human-readable text of a run, in one string for the caller to print. The
 * string holds a header of machine and build lines, then one table row pair per series, plain or
 * Markdown, then a legend. The count at 40 ms, the load figures, the quota and the noisy mark
 * follow. Add appends printf-formatted text, Span formats an interval, and Optional prints absent
 * values as "?".
 */
#include "bench/bench_text.h"

#include <cstdarg>
#include <cstdio>

namespace bench {

namespace {

// printf into a string.
[[gnu::format(printf, 2, 3)]] void Add(std::string* out, const char* format, ...) {
  // Each call's formatted text must fit in 511 characters; vsnprintf writes no more than the
  // buffer holds and always terminates it.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  *out += text;
}

std::string Span(const Interval& i, const char* format) {
  char text[96];
  std::snprintf(text, sizeof text, format, i.median, i.low, i.high);
  return text;
}

// A present value is rounded to whole units, so 3400.4 gives "3400". Every caller here passes an
// empty unit, because "MHz" stands in the format.
std::string Optional(const std::optional<double>& v, const char* unit) {
  if (!v) return "?";
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%s", *v, unit);
  return text;
}

}  // namespace

std::string FormatReport(const Report& r, bool markdown) {
  std::string out;
  const MachineContext& m = r.machine;
  Add(&out, "gravity-bench %s: frames of the gravity step, initial store of a 1920 x 1080 desktop\n",
      r.version.c_str());
  Add(&out, "cpu       %s\n", r.cpu.c_str());
  // The optional hypervisor flag has three states: absent prints "hypervisor unknown", true prints
  // "virtual machine" and false prints "no hypervisor".
  Add(&out, "machine   %s %s, %s; %s; %d of %d processors usable\n", m.system.c_str(), m.kernel.c_str(),
      m.arch.c_str(), !m.hypervisor ? "hypervisor unknown" : *m.hypervisor ? "virtual machine" : "no hypervisor",
      m.cpusUsable, m.cpusOnline);
  // The frequency line is left out entirely when neither a governor nor a maximum frequency is
  // known.
  if (!m.governor.empty() || m.maxMhz) {
    Add(&out, "frequency %s (%s), %s-%s MHz allowed, hardware up to %s MHz, boost %s\n", m.governor.c_str(),
        m.frequencyDriver.c_str(), Optional(m.minMhz, "").c_str(), Optional(m.maxMhz, "").c_str(),
        Optional(m.hardwareMaxMhz, "").c_str(), !m.boost ? "?" : *m.boost ? "on" : "off");
  }
  Add(&out, "started   %s\n", m.startTime.c_str());
  Add(&out, "compiler  %s\n", r.compiler.c_str());
  Add(&out, "flags     %s\n", r.flags.c_str());
  Add(&out, "isa       %s\n", r.isa.c_str());
  Add(&out, "threads   %d\n", r.threads);
  Add(&out, "fmaf      %.4f ns per dependent fused multiply-add\n", r.fmafLatencyNs);
  // %g keeps the time limit short, printing 20 rather than 20.000000.
  Add(&out, "run       %.1f s (at most about %g s), %d rounds per count\n", r.runS, r.maxTimeS, r.rounds);
  Add(&out, "medians   %s; ref ms: %d frame%s of the StepParticle loop\n\n", r.intervalMethod.c_str(),
      r.referenceFrames, r.referenceFrames == 1 ? "" : "s");
  // Both headers have eleven columns, matching the rows below. A column change must be made in the
  // header, the separator line and both row formats together.
  if (markdown) {
    out += "| n | rounds | frames | frame ms (95 %) | ns per pair visit (95 %) | ratio to bound (95 %) | cv | ref ms "
           "| ref ratio | speed-up | helper |\n";
    out += "| ---: | ---: | ---: | --- | --- | --- | ---: | ---: | ---: | ---: | --- |\n";
  } else {
    Add(&out, "%6s %6s %6s %-25s %-25s %-22s %6s %9s %8s %8s %9s\n", "n", "rounds", "frames", "frame ms (95 %)",
        "ns per pair visit (95 %)", "ratio to bound (95 %)", "cv", "ref ms", "ref rat.", "speed-up", "helper");
  }
  for (const SeriesResult& s : r.results) {
    const std::string frame = Span(s.frameMs, "%.3f (%.3f-%.3f)");
    const std::string cost = Span(s.costNs, "%.4f (%.4f-%.4f)");
    const std::string ratio = Span(s.ratioToBound, "%.3f (%.3f-%.3f)");
    const std::string perFrame = Span(s.perFrameMs, "%.3f (%.3f-%.3f)");
    if (markdown) {
      // cv and the helper shares are scaled to per cent. Speed-up is the reference loop's time
      // over the rounds' median frame, so 30 ms against 10 ms prints "3.00x".
      Add(&out, "| %d | %d | %d | %s | %s | %s | %.1f %% | %.3f | %.3f | %.2fx | %.0f %%/%.0f %% |\n", s.n, s.rounds,
          s.frames, frame.c_str(), cost.c_str(), ratio.c_str(), 100 * s.cv, s.referenceMs, s.referenceMs / s.boundMs,
          s.referenceMs / s.frameMs.median, 100 * s.helperUpper, 100 * s.helperMoved);
      // The Markdown layout shows no drift; only the plain layout's second row prints it.
      Add(&out, "| | | per frame | %s | | | | | | | |\n", perFrame.c_str());
    } else {
      Add(&out, "%6d %6d %6d %-25s %-25s %-22s %5.1f%% %9.3f %8.3f %7.2fx %3.0f%%/%3.0f%%\n", s.n, s.rounds, s.frames,
          frame.c_str(), cost.c_str(), ratio.c_str(), 100 * s.cv, s.referenceMs, s.referenceMs / s.boundMs,
          s.referenceMs / s.frameMs.median, 100 * s.helperUpper, 100 * s.helperMoved);
      // Drift is printed as a signed per cent, so 0.012 shows as "+1.2 %".
      Add(&out, "%6s %6s %6s %-25s drift over the rounds %+.1f %%\n", "", "", "per frame", perFrame.c_str(),
          100 * s.drift);
    }
  }
  out += "\nframe ms and ns per pair visit: the median of the rounds' medians, and the 95 % interval across rounds\n"
         "(the run's own wandering); per frame: the median of all frames and its interval across frames\n"
         "helper: the shares of upper/moved rows of force factors the main thread took from the helper\n\n";
  const CountResult& c = r.count;
  // The uncapped count is 64 bits wide, so it is cast to long long to match %lld.
  Add(&out, "count at 40 ms per frame: %d%s; without the cap: %lld\n", c.capped,
      c.capped == 7500 ? " (the 7500 cap)" : "", static_cast<long long>(c.uncapped));
  Add(&out, "  from %.4f ns per pair visit (%.4f-%.4f) at N = %d on %d thread%s\n", c.costNs.median, c.costNs.low,
      c.costNs.high, c.costN, c.costThreads, c.costThreads == 1 ? "" : "s");
  // The confirmation line is left out when no frames were timed at the capped count.
  if (c.confirmFrames > 0) {
    Add(&out, "  frames of %d particles: predicted %.2f ms, measured %.2f ms (%.2f-%.2f, %d frames)\n", c.capped,
        c.predictedMs, c.measuredMs.median, c.measuredMs.low, c.measuredMs.high, c.confirmFrames);
  }
  // The wording depends on perProcessor: on the run's affinity mask or on the whole system.
  if (r.load.measured) {
    Add(&out,
        "\nothers    other programs %.0f %% of a core, steal %.0f %% of a core: %.1f %% of the processor time\n"
        "          the run could use (%d processor%s%s); above 5 %% the run counts as noisy\n",
        100 * r.load.otherCores, 100 * r.load.stealCores, 100 * r.load.share, r.load.cpus,
        r.load.cpus == 1 ? "" : "s", r.load.perProcessor ? " of its affinity mask" : ", the whole system");
  }
  if (r.load.quotaCores) {
    Add(&out, "quota     the cgroup allows %.2f processors' time\n", *r.load.quotaCores);
  }
  // This line only points to the warnings; r.warnings itself is not printed by this function.
  if (r.noisy) out += "noisy     yes: see the warnings above\n";
  return out;
}

}  // namespace bench
