#include "engine/store/alert_list_file.h"

#include <string>

#include "common/record_file.h"
#include "common/settings_files.h"
#include "engine/core/device_table.h"
#include "engine/store/device_fields.h"

namespace kestrin {

bool AlertListRead(std::vector<AlertRecord>& records, uint32_t minBytes) {
  records.clear();
  const std::u16string path = AlertListPath();
  if (path.empty()) return false;
  uint32_t size = 0, attributes = 0, error = 0;
  if (FileQueryInfo(PathArg(path), &size, &attributes, &error) != 0) return false;
  if (size < minBytes || size > kAlertListMaxBytes) return false;
  std::vector<uint8_t> bytes(size);
  const int got = RecordFileRead(PathArg(path), kWholeFile, 1, bytes.data(), size, &error);
  if (got < static_cast<int>(minBytes)) return false;
  bytes.resize(static_cast<size_t>(got));
  records = AlertListParse(bytes);
  return true;
}

void AlertListWrite(const std::vector<AlertRecord>& records) {
  const std::u16string path = AlertListPath();
  if (path.empty()) return;
  std::string file;
  for (const AlertRecord& record : records) {
    if (record.head.registration != kRegistrationAlert) continue;
    DeviceListRecord head = record.head;
    TimeText(head.firstSeenText, head.firstSeen);
    TimeText(head.lastAliveText, head.lastAlive);
    head.mergeMark = 0;
    AlertRecordAppend(head, record.slots, file);
  }
  if (file.empty()) {
    SettingsFileDelete(PathArg(path));
    return;
  }
  uint32_t error = 0;
  RecordFileWrite(PathArg(path), static_cast<uint32_t>(file.size()), kRecordReplace, file.data(),
                  &error);
}

}  // namespace kestrin
