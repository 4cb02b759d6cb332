// The busy-machine judgement with made-up processor readings, the reading
// of /proc/stat for the processors of an affinity mask, and a cgroup's quota.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/cpu_load.h"

namespace {

using namespace bench;

TEST(ParseProcStat, TakesBusyAndStealFromTheFirstLine) {
  // user nice system idle iowait irq softirq steal guest guest_nice
  const auto t = ParseProcStat("cpu  100 20 30 5000 40 5 6 70 9 0\ncpu0 50 10 15 2500 20 2 3 35 4 0\n", 100);
  ASSERT_TRUE(t);
  EXPECT_DOUBLE_EQ(t->busy, (100 + 20 + 30 + 5 + 6) / 100.0);  // guest is inside user already
  EXPECT_DOUBLE_EQ(t->steal, 0.7);
  // A kernel that ends before steal.
  const auto old = ParseProcStat("cpu 1 2 3 4 5 6 7\n", 1);
  ASSERT_TRUE(old);
  EXPECT_DOUBLE_EQ(old->busy, 1 + 2 + 3 + 6 + 7);
  EXPECT_EQ(old->steal, 0);
  EXPECT_FALSE(ParseProcStat("", 100));
  EXPECT_FALSE(ParseProcStat("cpu0 1 2 3 4 5 6 7 8\n", 100));
  EXPECT_FALSE(ParseProcStat("cpu 1 2 3\n", 100));
}

TEST(ParseProcStat, SumsTheProcessorsOfTheAffinityMaskOnly) {
  // Four processors; cpu2 is busy with others' work, cpu3 is offline (no line).
  const char* text =
      "cpu  1600 0 400 20000 0 0 0 40 0 0\n"
      "cpu0 100 0 50 5000 0 0 0 10 0 0\n"
      "cpu1 200 0 50 5000 0 0 0 10 0 0\n"
      "cpu2 1300 0 300 10000 0 0 0 20 0 0\n"
      "intr 12345 0 0\n"
      "cpu7x 1 2 3 4 5 6 7 8\n";
  const struct {
    const char* name;
    std::vector<std::int32_t> mask;
    double busy, steal;
    std::int32_t counted;
  } cases[] = {
      {"taskset 0,1", {0, 1}, 4.0, 0.2, 2},
      {"taskset 2", {2}, 16.0, 0.2, 1},
      {"an offline processor in the mask", {1, 3}, 2.5, 0.1, 1},
      {"no mask: the whole system", {}, 20.0, 0.4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = ParseProcStat(text, 100, c.mask);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->busy, c.busy);
    EXPECT_DOUBLE_EQ(t->steal, c.steal);
    EXPECT_EQ(t->counted, c.counted);
  }
  EXPECT_FALSE(ParseProcStat(text, 100, {5}));
}

// Others busy on the processors the run may not use do not make it noisy;
// the same load on its own processor does.
TEST(JudgeLoad, OnlyTheRunsOwnProcessorsCount) {
  auto stat = [](int busyOutside, int busyInside) {
    return "cpu  0 0 0 0 0 0 0 0\ncpu0 " + std::to_string(busyInside) + " 0 0 0 0 0 0 0\ncpu1 " +
           std::to_string(busyOutside) + " 0 0 0 0 0 0 0\n";
  };
  // 10 s of wall time; the run used 10 s of cpu0 itself.
  auto judge = [&](int outside, int inside) {
    const auto before = *ParseProcStat(stat(0, 0), 100, {0});
    const auto after = *ParseProcStat(stat(outside, inside), 100, {0});
    return JudgeLoad({before.busy, before.steal, 0, 0, 1, true}, {after.busy, after.steal, 10, 10, 1, true}, 1);
  };
  EXPECT_FALSE(judge(1000, 1000).busy);  // cpu1 fully busy: not the run's
  EXPECT_TRUE(judge(0, 1100).busy);      // 1 s of others on cpu0
}

TEST(CpuQuota, ReadsCgroupV2AndV1Text) {
  const struct {
    const char* text;
    std::optional<double> cores;
  } cases[] = {{"200000 100000", 2.0}, {"50000 100000\n", 0.5}, {"max 100000", std::nullopt}, {"", std::nullopt},
               {"garbage", std::nullopt}, {"100000", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseCpuMax(c.text), c.cores) << c.text;
  EXPECT_EQ(ParseCfsQuota("150000", "100000"), 1.5);
  EXPECT_EQ(ParseCfsQuota("-1", "100000"), std::nullopt);
}

// A run of 10 s on 2 processors whose process used `own` s, while the
// system was busy for `busy` s and the host stole `steal` s.
LoadJudgement Judge(double own, double busy, double steal) {
  const CpuSample before{1000, 50, 2, 500, 2, true};
  const CpuSample after{1000 + busy, 50 + steal, 2 + own, 510, 2, true};
  return JudgeLoad(before, after, 2);
}

TEST(JudgeLoad, FiresAboveFivePercentOfTheProcessorTime) {
  const struct {
    const char* name;
    double own, busy, steal;
    bool busyMachine;
    double share;
    const char* warning;  // a part of it
  } cases[] = {
      {"quiet", 12, 12.3, 0, false, 0.015, ""},
      {"just under", 12, 12.9, 0, false, 0.045, ""},
      {"just over", 12, 13.1, 0, true, 0.055, "other programs used 11 % of a core"},
      {"a busy loop on each core", 10, 20, 0, true, 0.5, "other programs used 100 % of a core during the run (50 %"},
      {"steal only", 12, 12, 2, true, 0.1, "the host gave 20 % of a core to other virtual machines (steal)"},
      {"both", 12, 16, 1, true, 0.25, "other programs used 40 % of a core and the host gave 10 %"},
      // The process's and the system's clocks tick at different grains.
      {"own time above the system's", 12, 11.9, 0, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadJudgement j = Judge(c.own, c.busy, c.steal);
    EXPECT_EQ(j.busy, c.busyMachine);
    EXPECT_NEAR(j.share, c.share, 1e-9);
    const std::string warning = LoadWarning(j);
    if (c.busyMachine) {
      EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
      EXPECT_NE(warning.find("the figures may be slow"), std::string::npos) << warning;
    } else {
      EXPECT_EQ(warning, "");
    }
  }
}

TEST(JudgeLoad, NoWallTimeIsNoJudgement) {
  const CpuSample same{1, 0, 1, 5, 2, true};
  EXPECT_FALSE(JudgeLoad(same, same, 2).busy);
}

TEST(ReadCpuSample, GivesFiguresThatOnlyGrow) {
  const auto a = ReadCpuSample(UsableProcessors());
#if defined(__linux__) || defined(_WIN32)
  ASSERT_TRUE(a);
  volatile double sink = 0;
  for (int k = 0; k < 1000000; ++k) sink = sink + k;
  const auto b = ReadCpuSample(UsableProcessors());
  ASSERT_TRUE(b);
  EXPECT_GE(b->systemBusy, a->systemBusy);
  EXPECT_GE(b->process, a->process);
  EXPECT_GE(b->wall, a->wall);
#else
  EXPECT_FALSE(a);
#endif
}

}  // namespace
