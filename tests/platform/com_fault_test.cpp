#include <gtest/gtest.h>

#include <thread>

#include "platform/com/fault.h"

namespace {

using qp::fault::CallCount;
using qp::fault::Check;
using qp::fault::Inject;

class Fault : public ::testing::Test {
 protected:
  void SetUp() override { qp::fault::Reset(); }
  void TearDown() override { qp::fault::Reset(); }
};

TEST_F(Fault, NthAndTimes) {
  Inject("Op", E_ABORT, 2, {}, 2);
  EXPECT_EQ(Check("Op"), S_OK);
  EXPECT_EQ(Check("Other"), S_OK);
  EXPECT_EQ(Check("Op"), E_ABORT);
  EXPECT_EQ(Check("Op"), E_ABORT);
  EXPECT_EQ(Check("Op"), S_OK);
  EXPECT_EQ(CallCount("Op"), 4);
  EXPECT_EQ(CallCount("Other"), 1);
  EXPECT_EQ(CallCount("Never"), 0);
}

TEST_F(Fault, ArgumentMatchesOnlyThatArgument) {
  Inject("Lookup", E_NOINTERFACE, 2, u"qpScalePercent");
  EXPECT_EQ(Check("Lookup", u"qpScalePercent"), S_OK);  // first matching call
  EXPECT_EQ(Check("Lookup", u"qpScaleMode"), S_OK);     // not counted for the fault
  EXPECT_EQ(Check("Lookup"), S_OK);
  EXPECT_EQ(Check("Lookup", u"qpScalePercent"), E_NOINTERFACE);
  EXPECT_EQ(Check("Lookup", u"qpScalePercent"), S_OK);
  EXPECT_EQ(CallCount("Lookup"), 5);
  EXPECT_EQ(CallCount("Lookup", u"qpScalePercent"), 3);
  EXPECT_EQ(CallCount("Lookup", u"qpScaleMode"), 1);
}

TEST_F(Fault, FailedCallsListsEachFailureInOrder) {
  Inject("A", E_FAIL, 2);
  Inject("B", E_ABORT, 1, {}, 2);
  Check("A");
  Check("B");
  Check("A");
  Check("B");
  Check("B");
  EXPECT_EQ(qp::fault::FailedCalls(), (std::vector<std::string>{"B", "A", "B"}));
  qp::fault::Reset();
  EXPECT_TRUE(qp::fault::FailedCalls().empty());
}

TEST_F(Fault, ResetDisarmsAndForgets) {
  Inject("Op", E_FAIL);
  Check("B");
  Check("A");
  Check("B");
  EXPECT_EQ(qp::fault::OperationsSeen(), (std::vector<std::string>{"B", "A"}));
  qp::fault::Reset();
  EXPECT_EQ(Check("Op"), S_OK);
  EXPECT_EQ(CallCount("B"), 0);
  EXPECT_EQ(qp::fault::OperationsSeen(), (std::vector<std::string>{"Op"}));
}

TEST_F(Fault, ExactlyTimesFailuresAcrossThreads) {
  Inject("Shared", E_OUTOFMEMORY, 10, {}, 5);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        if (Check("Shared") == E_OUTOFMEMORY) ++failures;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 5);
  EXPECT_EQ(CallCount("Shared"), 200);
}

}  // namespace
