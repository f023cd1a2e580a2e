// Every test of this binary starts from a clean host, whatever the tests before it left
// there, so a test passes alike alone and with the whole binary in one process.
#include <gtest/gtest.h>

#include "ScriptedHost.h"

namespace {
class CleanHost : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    TestHost().Clear();
    SetHost(&TestHost());
  }
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CleanHost);
  return true;
}();
}  // namespace
