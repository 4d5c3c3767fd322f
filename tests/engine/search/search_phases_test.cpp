// The table of search phases as the engine starts with it, and the counters the phases share.

#include "engine/search/search_phases.h"

#include <gtest/gtest.h>

#include "engine/core/search_counters.h"
#include "engine/core/switch_table.h"
#include "engine/service/command_work.h"

namespace kestrin {
namespace {

class SearchPhasesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SearchPhaseTable = SearchPhaseDefaults();
    SwitchCount = 0;
    SwitchTable = {};
  }
};

TEST_F(SearchPhasesTest, VirtualHubsArePresentWithoutBeingAsked) {
  SwitchCount = 3;
  SwitchTable[0].isVirtual = 1;
  SwitchTable[2].isVirtual = 1;
  EXPECT_EQ(SearchPhaseDefaults().switchAgentScan(), 2);
  EXPECT_EQ(SwitchTable[0].recognised, 1);
  EXPECT_EQ(SwitchTable[1].recognised, 0);
  EXPECT_EQ(SwitchTable[2].recognised, 1);
}

// The hub poll that "A1" asks for is the search's own phase, plugged in once.
uint32_t polledWith = 0;
int FakePoll(uint32_t scanTime, uint32_t noLink) {
  polledWith = scanTime + noLink;
  return 1;
}

TEST_F(SearchPhasesTest, HubPollRequestRunsTheSearchPhase) {
  SearchPhaseTable.switchPollScan = FakePoll;
  EXPECT_EQ(CommandWorkDefaults().switchPollScan(41, 1), 1);
  EXPECT_EQ(polledWith, 42u);
}

TEST(SearchCountersTest, NewAlertHubsAreListedOnceAndTheEndMarkStays) {
  SearchCountersReset();
  for (uint32_t number : {7u, 3u, 7u, 0u, 3u}) NewAlertSwitchAdd(number);
  EXPECT_EQ(NewAlertSwitchList[0], 7u);
  EXPECT_EQ(NewAlertSwitchList[1], 3u);
  EXPECT_EQ(NewAlertSwitchList[2], 0u);
  for (uint32_t number = 1; number <= 200; ++number) NewAlertSwitchAdd(number);
  EXPECT_EQ(NewAlertSwitchList[kSwitchTableCapacity - 1], 100u);  // 3 and 7 came first
  EXPECT_EQ(NewAlertSwitchList[kSwitchTableCapacity], 0u);
  SearchCountersReset();
  EXPECT_EQ(NewAlertSwitchList[0], 0u);
}

}  // namespace
}  // namespace kestrin
