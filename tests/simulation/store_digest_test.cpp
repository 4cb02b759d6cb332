// The store's digests pinned: the store built for two desktop sizes and the
// same store after 50 frames of 1000 live particles, on every instruction-set
// path this processor can run and by the StepParticle loop. The step tests
// compare the paths with one another and with the reference; this test
// catches a change that moves them all together (a compiler upgrade, a
// change to the store's construction or to the random numbers). The same
// values hold on every system the program is built for.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/random.h"
#include "simulation/particles.h"
#include "simulation/step_isa.h"
#include "simulation/store_snapshot.h"
#include "store_fixture.h"

namespace {

using namespace simulation;

constexpr int kFrames = 50;
constexpr std::int32_t kLive = 1000;

struct DigestCase {
  std::int32_t width;
  std::int32_t height;
  std::uint64_t built;
  std::uint64_t stepped;
};

constexpr DigestCase kCases[] = {
    {1920, 1080, 0x10e80edbd872f2acu, 0x0718f51c7c4ea063u},
    {1366, 768, 0x202b8e433f66fcc4u, 0x6a08f41a390ba12fu},
};

std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

class StoreDigestTest : public test_support::StoreTest {
 protected:
  void TearDown() override {
    SetStepIsa(usual_);
    StoreTest::TearDown();
  }

 private:
  StepIsa usual_ = ActiveStepIsa();
};

TEST_F(StoreDigestTest, BuiltAndSteppedStoresKeepTheirDigests) {
  for (const DigestCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SetScreenSize(c.width, c.height);
    platform::UnitGenerator generator;  // the process's own default state
    BuildParticleStore(std::ref(generator));
    EXPECT_EQ(Hex(StoreDigest()), Hex(c.built));
    const StoreSnapshot built = StoreSnapshot::Take();

    for (StepIsa isa : AvailableStepIsas()) {
      built.Restore();
      ASSERT_TRUE(SetStepIsa(isa));
      for (int frame = 0; frame < kFrames; ++frame) StepParticles(kLive);
      EXPECT_EQ(Hex(StoreDigest()), Hex(c.stepped)) << StepIsaName(isa) << " path";
    }

    built.Restore();
    for (int frame = 0; frame < kFrames; ++frame) {
      for (std::int32_t i = 0; i < kLive; ++i) StepParticle(i, kLive);
    }
    EXPECT_EQ(Hex(StoreDigest()), Hex(c.stepped)) << "StepParticle loop";
  }
}

}  // namespace
