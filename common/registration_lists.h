#pragma once
// The two registration histories in the data folder: groups_list.reg holds one record per group
// ever registered and switch_list.reg one per hub ever registered. Records are only appended;
// a rename, a move or a deletion leaves the old record as it was.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/control_record.h"
#include "common/path_arg.h"

namespace kestrin {

#pragma pack(push, 1)

struct GroupListRecord {  // one record of groups_list.reg
  uint16_t groupId;
  uint16_t reserved0;
  uint32_t registeredAt;  // seconds since 2000
  uint8_t reserved1[8];
  char name[40];  // NUL-padded, at most 38 bytes of text
};

struct SwitchListRecord {  // one record of switch_list.reg
  uint16_t groupId;        // the group the hub was registered in
  uint16_t switchId;
  uint8_t reserved4[4];
  uint32_t groupRegisteredAt;
  uint32_t switchRegisteredAt;
  uint8_t reserved16[8];
  char groupName[40];
  char switchName[40];
};

#pragma pack(pop)

static_assert(sizeof(GroupListRecord) == 56);
static_assert(offsetof(GroupListRecord, registeredAt) == 4);
static_assert(offsetof(GroupListRecord, name) == 16);
static_assert(sizeof(SwitchListRecord) == 104);
static_assert(offsetof(SwitchListRecord, switchId) == 2);
static_assert(offsetof(SwitchListRecord, groupRegisteredAt) == 8);
static_assert(offsetof(SwitchListRecord, switchRegisteredAt) == 12);
static_assert(offsetof(SwitchListRecord, groupName) == 24);
static_assert(offsetof(SwitchListRecord, switchName) == 64);

// Most records a reader takes from one history (the identities are 16-bit).
inline constexpr uint32_t kMaxRegistrationRecords = 65536;

// The history records of a group and of a hub in a group.
GroupListRecord GroupListRecordFor(const GroupRecord& group);
SwitchListRecord SwitchListRecordFor(const GroupRecord& group, const SwitchSlot& slot);

// Append one record (the file is created when missing; a trailing partial record is
// overwritten). Return the number of whole records after the write, or a negative code.
int GroupListAppend(const PathArg& path, const GroupListRecord& record, uint32_t* errOut);
int SwitchListAppend(const PathArg& path, const SwitchListRecord& record, uint32_t* errOut);

// Read every whole record (a trailing partial record is ignored). Return 0, or the negative code
// of the read (-46 when the file does not exist); an empty file gives no records.
int GroupListRead(const PathArg& path, std::vector<GroupListRecord>& records, uint32_t* errOut);
int SwitchListRead(const PathArg& path, std::vector<SwitchListRecord>& records, uint32_t* errOut);

}  // namespace kestrin
