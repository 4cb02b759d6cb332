// StepParticles, the whole-frame step, against the StepParticle loop, bit
// for bit, on every instruction-set path this binary carries and this
// processor runs, on one thread and with the helper, and with a helper
// stopped or held back at each point of the hand-over.

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/random.h"
#include "simulation/particles.h"
#include "simulation/step_isa.h"
#include "simulation/step_test_hooks.h"
#include "simulation/step_threads.h"
#include "store_fixture.h"

namespace {

using namespace simulation;
using simulation::StoreSnapshot;

enum class State {
  kInitial,           // the store built for a 1920 x 1080 desktop
  kAfter50Frames,     // the same after 50 frames of 1000 live particles
  kZeroNegativeMass,  // masses of +0, -0 and flipped signs
  kCoincident,        // an exact pair; distSq subnormal, and underflowing to 0
  kInfinite,          // particles at +inf and -inf
};

const char* StateName(State s) {
  switch (s) {
    case State::kInitial:
      return "Initial";
    case State::kAfter50Frames:
      return "After50Frames";
    case State::kZeroNegativeMass:
      return "ZeroNegativeMass";
    case State::kCoincident:
      return "Coincident";
    case State::kInfinite:
      return "Infinite";
  }
  return "?";
}

struct Case {
  std::int32_t count;
  State state;
  int frames;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "count " << c.count << ", " << StateName(c.state) << ", " << c.frames << " frames";
}

std::vector<Case> Table() {
  std::vector<Case> table;
  for (std::int32_t count : {-1, 0, 1, 2, 3, 7, 17, 64, 257, 1000, 7500}) {
    for (State state : {State::kInitial, State::kAfter50Frames, State::kZeroNegativeMass, State::kCoincident,
                        State::kInfinite}) {
      // A reference frame of 7500 costs a tenth of a second, much more under
      // the sanitizers; two frames there still carry the first frame's
      // results (and its NaN) through a second one.
      table.push_back({count, state, count >= 7500 ? 2 : 4});
    }
  }
  return table;
}

void ReferenceFrame(std::int32_t count) {
  for (std::int32_t i = 0; i < LiveCount(count); ++i) StepParticle(i, count);
}

void BuildInitialStore() {
  SetScreenSize(1920, 1080);
  platform::UnitGenerator generator;  // the process's own default state
  BuildParticleStore(std::ref(generator));
}

// The starting store of `state` with `count` live particles. The special
// particles sit among the live ones wherever the count allows.
void Prepare(State state, std::int32_t count) {
  BuildInitialStore();
  const std::int32_t n = LiveCount(count);
  switch (state) {
    case State::kInitial:
      break;
    case State::kAfter50Frames: {
      static const std::unique_ptr<StoreSnapshot> after50 = [] {
        for (int f = 0; f < 50; ++f) ReferenceFrame(1000);
        return std::make_unique<StoreSnapshot>(StoreSnapshot::Take());
      }();
      after50->Restore();
      break;
    }
    case State::kZeroNegativeMass:
      for (std::int32_t k = 1; k < maxParticles; k += 3) mass[k] = -mass[k];
      if (n > 2) mass[n / 2] = 0.0f;
      if (n > 3) mass[n / 3] = -0.0f;
      break;
    case State::kCoincident:
      if (n >= 2) {
        posX[n - 1] = posX[n / 2];
        posY[n - 1] = posY[n / 2];
      }
      if (n >= 5) {
        // Offsets of 1e-20 give a subnormal distSq; 1e-30 gives one that
        // stores as 0, as if the two coincided.
        posX[n - 2] = 0;
        posY[n - 2] = 0;
        posX[n - 3] = 0;
        posY[n - 3] = 1e-20f;
        posX[n - 4] = 1e-30f;
        posY[n - 4] = 0;
      }
      break;
    case State::kInfinite:
      if (n >= 1) posX[n / 2] = std::numeric_limits<float>::infinity();
      if (n >= 3) posY[n / 3 + 1] = -std::numeric_limits<float>::infinity();
      break;
  }
  particleCount = count;
}

// The first entry where two stores differ, in words; empty when equal.
std::string FirstDifference(const StoreSnapshot& want, const StoreSnapshot& got) {
  struct Array {
    const char* name;
    const float* want;
    const float* got;
  };
  const Array arrays[] = {{"posX", want.posX.data(), got.posX.data()},
                          {"posY", want.posY.data(), got.posY.data()},
                          {"velX", want.velX.data(), got.velX.data()},
                          {"velY", want.velY.data(), got.velY.data()},
                          {"mass", want.mass.data(), got.mass.data()}};
  for (const Array& a : arrays) {
    for (std::int32_t k = 0; k < maxParticles; ++k) {
      const auto w = std::bit_cast<std::uint32_t>(a.want[k]);
      const auto g = std::bit_cast<std::uint32_t>(a.got[k]);
      if (w != g) {
        char text[160];
        std::snprintf(text, sizeof text, "%s[%" PRId32 "]: want %.9g (0x%08" PRIx32 "), got %.9g (0x%08" PRIx32 ")",
                      a.name, k, static_cast<double>(a.want[k]), w, static_cast<double>(a.got[k]), g);
        return text;
      }
    }
  }
  if (!(want == got)) return "colour indices or module values differ";
  return "";
}

// Lets the helper take part in frames of any size, and restores the path
// and the thread settings a test changes.
class StepTest : public test_support::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    SetStepHelperMinCount(0);
  }
  void TearDown() override {
    SetStepHelperHook(nullptr);
    WaitForStepHelper();
    SetStepIsa(initialIsa_);
    SetStepThreads(initialThreads_);
    SetStepHelperMinCount(kDefaultStepHelperMinCount);
    StoreTest::TearDown();
  }

 private:
  StepIsa initialIsa_ = ActiveStepIsa();
  std::int32_t initialThreads_ = StepThreads();
};

class StepParticlesTest : public StepTest, public ::testing::WithParamInterface<Case> {};

TEST_P(StepParticlesTest, MatchesStepParticleLoopBitForBit) {
  const Case& c = GetParam();
  Prepare(c.state, c.count);
  const StoreSnapshot start = StoreSnapshot::Take();

  std::vector<StoreSnapshot> want;
  for (int f = 0; f < c.frames; ++f) {
    ReferenceFrame(c.count);
    want.push_back(StoreSnapshot::Take());
  }

  for (StepIsa isa : StepIsasForTests()) {
    for (std::int32_t threads : {1, 2}) {
      SCOPED_TRACE(std::string(StepIsaName(isa)) + ", " + std::to_string(threads) + " threads");
      ASSERT_TRUE(SetStepIsa(isa));
      ASSERT_TRUE(SetStepThreads(threads));
      start.Restore();
      for (int f = 0; f < c.frames; ++f) {
        // An idle helper takes part in the frame.
        WaitForStepHelper();
        StepParticles(c.count);
        const std::string diff = FirstDifference(want[f], StoreSnapshot::Take());
        if (!diff.empty()) {
          ADD_FAILURE() << "frame " << f + 1 << ": " << diff;
          break;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StepParticlesTest, ::testing::ValuesIn(Table()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           const std::int32_t n = info.param.count;
                           return (n < 0 ? "minus" + std::to_string(-n) : std::to_string(n)) + "_" +
                                  StateName(info.param.state);
                         });

// The helper stopped, or held back until the frame is over, at one point of
// its work on one row: the main thread must work out whatever the helper has
// not published. The main thread's own hook call holds it, at the step where
// that row is due next, until the helper has reached the point, so each
// scenario meets the hand-over in the state it names.
struct HandOverCase {
  HelperPoint point;
  bool upperRow;
  std::int32_t row;
  bool stop;  // else held until after the frame
};

void PrintTo(const HandOverCase& c, std::ostream* os) {
  static const char* const kPoints[] = {"before the row", "before publishing", "after publishing"};
  *os << (c.stop ? "stopped " : "held ") << kPoints[static_cast<int>(c.point)] << " of "
      << (c.upperRow ? "upper" : "moved") << " row " << c.row;
}

constexpr std::int32_t kHandOverCount = 257;

std::vector<HandOverCase> HandOverTable() {
  std::vector<HandOverCase> table;
  for (HelperPoint point : {HelperPoint::kBeforeRow, HelperPoint::kBeforePublish, HelperPoint::kPublished}) {
    for (bool stop : {true, false}) {
      // The first rows the helper can take, one in the middle and the last.
      for (std::int32_t row : {2, 3, 100, kHandOverCount - 2}) table.push_back({point, true, row, stop});
      for (std::int32_t row : {0, 1, 100, kHandOverCount - 5}) table.push_back({point, false, row, stop});
    }
  }
  return table;
}

struct HookState {
  HandOverCase target;
  std::atomic<bool> reached{false};
  std::atomic<bool> release{false};
};
HookState hookState;

// Long enough for any machine; a helper that never comes fails the test
// instead of hanging it.
constexpr auto kHookPatience = std::chrono::seconds(20);

bool HandOverHook(HelperPoint point, bool upperRow, std::int32_t row) {
  const HandOverCase& t = hookState.target;
  if (point == HelperPoint::kMainStep) {
    // Upper row r is due at step r - 1, moved row p at step p + 3; the
    // helper may take them from step r - 2 and from step p + 1 on.
    if (row == (t.upperRow ? t.row - 2 : t.row + 1)) {
      const auto until = std::chrono::steady_clock::now() + kHookPatience;
      while (!hookState.reached.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
    return true;
  }
  if (point != t.point || upperRow != t.upperRow || row != t.row || hookState.reached.load()) return true;
  hookState.reached.store(true);
  if (t.stop) return false;
  const auto until = std::chrono::steady_clock::now() + kHookPatience;
  while (!hookState.release.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  return true;
}

class StepHandOverTest : public StepTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(StepHandOverTest, MainThreadFillsInWhatTheHelperLeft) {
  Prepare(State::kAfter50Frames, kHandOverCount);
  const StoreSnapshot start = StoreSnapshot::Take();
  // Two frames: with a held helper the second starts before it is free.
  std::vector<StoreSnapshot> want;
  for (int f = 0; f < 2; ++f) {
    ReferenceFrame(kHandOverCount);
    want.push_back(StoreSnapshot::Take());
  }

  ASSERT_TRUE(SetStepThreads(2));
  for (StepIsa isa : StepIsasForTests()) {
    if (isa == StepIsa::kScalar) continue;  // one thread only
    SCOPED_TRACE(StepIsaName(isa));
    ASSERT_TRUE(SetStepIsa(isa));
    start.Restore();
    WaitForStepHelper();
    hookState.target = GetParam();
    hookState.reached.store(false);
    hookState.release.store(false);
    SetStepHelperHook(HandOverHook);
    const StepRowCounts before = StepRowCountsSoFar();
    StepParticles(kHandOverCount);
    const StepRowCounts after = StepRowCountsSoFar();
    EXPECT_TRUE(hookState.reached.load()) << "the helper never reached the point";
    EXPECT_EQ(FirstDifference(want[0], StoreSnapshot::Take()), "");
    if (GetParam().point == HelperPoint::kPublished) {
      // That row at least came from the helper.
      EXPECT_GT(GetParam().upperRow ? after.upperFromHelper - before.upperFromHelper
                                    : after.movedFromHelper - before.movedFromHelper,
                0);
    }
    StepParticles(kHandOverCount);
    hookState.release.store(true);
    EXPECT_EQ(FirstDifference(want[1], StoreSnapshot::Take()), "");
    SetStepHelperHook(nullptr);
    WaitForStepHelper();
  }
}

std::string HandOverName(const ::testing::TestParamInfo<HandOverCase>& info) {
  static const char* const kPoints[] = {"BeforeRow", "BeforePublish", "Published"};
  const HandOverCase& c = info.param;
  return std::string(c.stop ? "Stopped" : "Held") + kPoints[static_cast<int>(c.point)] +
         (c.upperRow ? "Upper" : "Moved") + std::to_string(c.row);
}

INSTANTIATE_TEST_SUITE_P(Points, StepHandOverTest, ::testing::ValuesIn(HandOverTable()), HandOverName);

#if defined(__linux__)
// A process that may run on one processor only (taskset, a container's
// limit) gets no helper; with two or more it does.
TEST(StepThreadsTest, DefaultIsOneThreadWhereOneProcessorIsAllowed) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(DefaultStepThreads(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(DefaultStepThreads(), CPU_COUNT(&saved) >= 2 ? 2 : 1);
}
#endif

// The states must make the cases they are named for, or the table proves
// less than it says: after the frames the NaN has spread to every live
// particle, and before it nothing was NaN.
using StepStatesTest = test_support::StoreTest;

TEST_F(StepStatesTest, SpecialStatesSpreadNaN) {
  for (State state : {State::kZeroNegativeMass, State::kCoincident, State::kInfinite}) {
    SCOPED_TRACE(StateName(state));
    Prepare(state, 64);
    for (std::int32_t k = 0; k < 64; ++k) ASSERT_FALSE(std::isnan(posX[k]) || std::isnan(velX[k]));
    ReferenceFrame(64);
    ReferenceFrame(64);
    for (std::int32_t k = 0; k < 64; ++k) EXPECT_TRUE(std::isnan(posX[k])) << k;
  }
}

}  // namespace
