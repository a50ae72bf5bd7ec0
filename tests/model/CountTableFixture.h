#ifndef RAMULUS_TESTS_MODEL_COUNT_TABLE_FIXTURE_H
#define RAMULUS_TESTS_MODEL_COUNT_TABLE_FIXTURE_H

#include "model/ar.h"

#include <gtest/gtest.h>

// Every model test checks that all handles it made are gone by the end: the
// process-wide count table must be as empty as it was before the test.
class CountTableTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(arBase::counter.empty()); }
  void TearDown() override { EXPECT_TRUE(arBase::counter.empty()) << arBase::counter.size() << " entries left"; }
};

#endif
