// Saves the module-level particle store before a test and restores it after,
// so tests can set up whatever state they need.
#pragma once

#include <gtest/gtest.h>

#include "simulation/store_snapshot.h"

namespace test_support {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = simulation::StoreSnapshot::Take(); }
  void TearDown() override { saved_.Restore(); }

 private:
  simulation::StoreSnapshot saved_;
};

}  // namespace test_support
