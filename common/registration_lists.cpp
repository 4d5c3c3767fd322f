#include "common/registration_lists.h"

#include <algorithm>
#include <cstring>

#include "common/record_file.h"

namespace kestrin {
namespace {

// Copies a name field whole, keeping its last byte a terminator.
void CopyName(char (&to)[40], const char (&from)[40]) {
  std::memcpy(to, from, sizeof to);
  to[sizeof to - 1] = '\0';
}

template <typename Record>
int ReadAll(const PathArg& path, std::vector<Record>& records, uint32_t* errOut) {
  records.clear();
  uint32_t size = 0;
  int rc = FileQueryInfo(path, &size, nullptr, errOut);
  if (rc != kLibSuccess) return rc;
  uint32_t count = std::min<uint32_t>(size / sizeof(Record), kMaxRegistrationRecords);
  if (count == 0) return kLibSuccess;
  records.resize(count);
  rc = RecordFileReadRun(path, sizeof(Record), 1, &count, records.data(),
                         static_cast<uint32_t>(records.size() * sizeof(Record)), errOut);
  // The file may have been cut since it was measured: keep the records that were read whole.
  if (rc == kLibReadBeyondEnd) count = 0;
  if (rc == kLibShortRead || rc == kLibReadBeyondEnd) rc = kLibSuccess;
  records.resize(rc == kLibSuccess ? std::min<size_t>(count, records.size()) : 0);
  return rc;
}

}  // namespace

GroupListRecord GroupListRecordFor(const GroupRecord& group) {
  GroupListRecord record;
  std::memset(&record, 0, sizeof record);
  record.groupId = group.groupId;
  record.registeredAt = group.registeredAt;
  CopyName(record.name, group.name);
  return record;
}

SwitchListRecord SwitchListRecordFor(const GroupRecord& group, const SwitchSlot& slot) {
  SwitchListRecord record;
  std::memset(&record, 0, sizeof record);
  record.groupId = group.groupId;
  record.switchId = slot.switchId;
  record.groupRegisteredAt = group.registeredAt;
  record.switchRegisteredAt = slot.registeredAt;
  CopyName(record.groupName, group.name);
  CopyName(record.switchName, slot.name);
  return record;
}

int GroupListAppend(const PathArg& path, const GroupListRecord& record, uint32_t* errOut) {
  return RecordFileWrite(path, sizeof record, kRecordAppend, &record, errOut);
}

int SwitchListAppend(const PathArg& path, const SwitchListRecord& record, uint32_t* errOut) {
  return RecordFileWrite(path, sizeof record, kRecordAppend, &record, errOut);
}

int GroupListRead(const PathArg& path, std::vector<GroupListRecord>& records, uint32_t* errOut) {
  return ReadAll(path, records, errOut);
}

int SwitchListRead(const PathArg& path, std::vector<SwitchListRecord>& records, uint32_t* errOut) {
  return ReadAll(path, records, errOut);
}

}  // namespace kestrin
