// The move-hub dialog's core: the choice of destinations and how the slots are moved.

#include "manager/dialogs/move_switch.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/manager/dialogs/registration_fixture.h"

namespace kestrin::testing {
namespace {

class MoveSwitchTest : public RegistrationTest {};

TEST_F(MoveSwitchTest, DestinationsAreTheOtherGroupsWithRoom) {
  ControlRecord& record = manager.record;
  record.groupCount = 4;
  for (int g = 2; g < 4; ++g) {
    record.groups[g].groupId = record.nextGroupId++;
    SetFieldText(record.groups[g].name, "G" + std::to_string(g));
  }
  for (int i = 0; i < kMaxSwitchesPerGroup; ++i) AddSwitch(2, "Full", 198, 18, 2, 1);
  const uint16_t hub = AddSwitch(1, "Edge", 198, 18, 1, 1).switchId;
  MoveSwitchForm form;
  ASSERT_TRUE(MoveSwitchOpen(record, hub, form));
  EXPECT_EQ(form.source, 1);
  EXPECT_EQ(form.destinations, (std::vector<int>{0, 3}));
  EXPECT_EQ(form.destinationChoice, 0);
  EXPECT_FALSE(MoveSwitchOpen(record, 999, form));
}

TEST_F(MoveSwitchTest, MovingTheThirdOfFiveKeepsTheSlotsPacked) {
  uint16_t ids[5];
  for (int i = 0; i < 5; ++i) {
    ids[i] =
        AddSwitch(0, ("Hub" + std::to_string(i)).c_str(), 198, 18, 0, static_cast<uint8_t>(i + 1))
            .switchId;
  }
  AddSwitch(1, "Other", 198, 18, 1, 1);
  const SwitchSlot moved = manager.record.groups[0].switches[2];
  MoveSwitchForm form;
  ASSERT_TRUE(MoveSwitchOpen(manager.record, ids[2], form));
  uint16_t source = 0;
  uint16_t destination = 0;
  ASSERT_TRUE(MoveSwitchApply(manager.record, ids[2], form, source, destination));
  EXPECT_EQ(source, 1);
  EXPECT_EQ(destination, 2);

  const GroupRecord& from = manager.record.groups[0];
  EXPECT_EQ(from.switchCount, 4);
  const uint16_t left[4] = {ids[0], ids[1], ids[3], ids[4]};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(from.switches[i].switchId, left[i]);
  const SwitchSlot zero{};
  EXPECT_EQ(std::memcmp(&from.switches[4], &zero, sizeof zero), 0);

  const GroupRecord& to = manager.record.groups[1];
  EXPECT_EQ(to.switchCount, 2);
  // The whole slot moves: id, registration time and everything else.
  EXPECT_EQ(std::memcmp(&to.switches[1], &moved, sizeof moved), 0);
}

TEST_F(MoveSwitchTest, NoDestinationMovesNothing) {
  const uint16_t hub = AddSwitch(0, "Edge", 198, 18, 1, 1).switchId;
  for (int i = 0; i < kMaxSwitchesPerGroup; ++i) AddSwitch(1, "Full", 198, 18, 2, 1);
  MoveSwitchForm form;
  ASSERT_TRUE(MoveSwitchOpen(manager.record, hub, form));
  EXPECT_TRUE(form.destinations.empty());
  EXPECT_EQ(form.destinationChoice, -1);
  const ControlRecord before = manager.record;
  uint16_t source = 0;
  uint16_t destination = 0;
  EXPECT_FALSE(MoveSwitchApply(manager.record, hub, form, source, destination));
  EXPECT_EQ(std::memcmp(&before, &manager.record, sizeof before), 0);
}

}  // namespace
}  // namespace kestrin::testing
