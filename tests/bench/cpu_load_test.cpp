// The busy-machine judgement with made-up processor readings, and the
// reading of /proc/stat.

#include <gtest/gtest.h>

#include <string>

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

// A run of 10 s on 2 processors whose process used `own` s, while the
// system was busy for `busy` s and the host stole `steal` s.
LoadJudgement Judge(double own, double busy, double steal) {
  const CpuSample before{1000, 50, 2, 500};
  const CpuSample after{1000 + busy, 50 + steal, 2 + own, 510};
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
  const CpuSample same{1, 0, 1, 5};
  EXPECT_FALSE(JudgeLoad(same, same, 2).busy);
}

TEST(ReadCpuSample, GivesFiguresThatOnlyGrow) {
  const auto a = ReadCpuSample();
#if defined(__linux__) || defined(_WIN32)
  ASSERT_TRUE(a);
  volatile double sink = 0;
  for (int k = 0; k < 1000000; ++k) sink = sink + k;
  const auto b = ReadCpuSample();
  ASSERT_TRUE(b);
  EXPECT_GE(b->systemBusy, a->systemBusy);
  EXPECT_GE(b->process, a->process);
  EXPECT_GE(b->wall, a->wall);
#else
  EXPECT_FALSE(a);
#endif
}

}  // namespace
