#include "common/registration_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/lib_error.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

GroupRecord MakeGroup(uint16_t id, uint32_t time, const char* name) {
  GroupRecord group;
  std::memset(&group, 0, sizeof group);
  group.groupId = id;
  group.registeredAt = time;
  std::strcpy(group.name, name);
  return group;
}

TEST(RegistrationListsTest, RecordsCarryTheDocumentedBytes) {
  GroupRecord group = MakeGroup(0x0102, 0x0A0B0C0D, "Lab");
  const GroupListRecord g = GroupListRecordFor(group);
  const auto* gb = reinterpret_cast<const unsigned char*>(&g);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gb), 16),
            std::string("\x02\x01\0\0\x0D\x0C\x0B\x0A\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gb + 16), 40), "Lab" + std::string(37, '\0'));

  SwitchSlot slot;
  std::memset(&slot, 0, sizeof slot);
  slot.switchId = 7;
  slot.registeredAt = 0x11223344;
  std::memset(slot.name, 'H', sizeof slot.name);  // a name without terminator stays bounded
  const SwitchListRecord s = SwitchListRecordFor(group, slot);
  const auto* sb = reinterpret_cast<const unsigned char*>(&s);
  EXPECT_EQ(sb[0], 0x02);
  EXPECT_EQ(sb[2], 7);
  EXPECT_EQ(sb[8], 0x0D);
  EXPECT_EQ(sb[12], 0x44);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sb + 24), 3), "Lab");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sb + 64), 40), std::string(39, 'H') + '\0');
}

TEST(RegistrationListsTest, AppendsCreateAndGrowTheHistory) {
  TempDir dir;
  const std::string path = dir.File("groups_list.reg");
  const GroupListRecord first = GroupListRecordFor(MakeGroup(1, 10, "Group1"));
  const GroupListRecord second = GroupListRecordFor(MakeGroup(2, 20, "Group2"));
  EXPECT_EQ(GroupListAppend(path, first, nullptr), 1);
  EXPECT_EQ(GroupListAppend(path, second, nullptr), 2);

  std::vector<GroupListRecord> read;
  ASSERT_EQ(GroupListRead(path, read, nullptr), 0);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(std::memcmp(&read[0], &first, sizeof first), 0);
  EXPECT_EQ(std::memcmp(&read[1], &second, sizeof second), 0);
}

TEST(RegistrationListsTest, AppendOverwritesATrailingPartialRecord) {
  TempDir dir;
  const std::string path = dir.File("switch_list.reg");
  GroupRecord group = MakeGroup(3, 30, "Floor");
  SwitchSlot slot;
  std::memset(&slot, 0, sizeof slot);
  slot.switchId = 1;
  std::strcpy(slot.name, "core");
  const SwitchListRecord one = SwitchListRecordFor(group, slot);
  slot.switchId = 2;
  const SwitchListRecord two = SwitchListRecordFor(group, slot);

  // One whole record and 50 bytes of a torn one.
  WriteWholeFile(
      path, std::string(reinterpret_cast<const char*>(&one), sizeof one) + std::string(50, 'T'));
  std::vector<SwitchListRecord> read;
  ASSERT_EQ(SwitchListRead(path, read, nullptr), 0);
  EXPECT_EQ(read.size(), 1u);

  EXPECT_EQ(SwitchListAppend(path, two, nullptr), 2);
  EXPECT_EQ(ReadWholeFile(path).size(), 2 * sizeof(SwitchListRecord));
  ASSERT_EQ(SwitchListRead(path, read, nullptr), 0);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].switchId, 2);
}

TEST(RegistrationListsTest, MissingAndEmptyHistories) {
  TempDir dir;
  std::vector<GroupListRecord> read(3);
  EXPECT_EQ(GroupListRead(dir.File("groups_list.reg"), read, nullptr), kLibOpenFileNotFound);
  EXPECT_TRUE(read.empty());
  WriteWholeFile(dir.File("groups_list.reg"), "");
  EXPECT_EQ(GroupListRead(dir.File("groups_list.reg"), read, nullptr), 0);
  EXPECT_TRUE(read.empty());
}

}  // namespace
}  // namespace kestrin
