#pragma once
// The GoogleTest side of the lab: a test that needs the lab is skipped, with the reason printed,
// where labs cannot be built at all (not root); as root, a lab that cannot be built fails the
// test loudly, since that machine is expected to run them.

#include <gtest/gtest.h>

#include <string>

#include "tests/lab/lab.h"

namespace kestrin::lab {

// Why labs cannot run here, or "" when they can (root, with the ip tool).
std::string LabSkipReason();
// A problem that makes labs fail although they should run here (root without a working `ip`,
// snmpd or snmpwalk), or "".
std::string LabSetupProblem();

class LabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string skip = LabSkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    const std::string problem = LabSetupProblem();
    ASSERT_TRUE(problem.empty()) << problem;
  }
};

}  // namespace kestrin::lab
