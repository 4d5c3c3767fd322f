#include "engine/store/alert_list_file.h"

#include <string>

#include "common/lib_error.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/win_format.h"
#include "engine/core/data_writes.h"
#include "engine/core/device_table.h"
#include "engine/core/log.h"
#include "engine/store/device_fields.h"
#include "platform/codepage.h"

namespace kestrin {

namespace {

constexpr char16_t kFunctionNumber[] = u"1115";

void ListRefusedLog(const std::u16string& reason) {
  EngineLogWrite(kLogWarning, kFunctionNumber,
                 u" alert_dev.List is left as it is: " + reason +
                     u"; the alert devices of this run are not stored in it",
                 u"0002", u"AlertListRead");
}

}  // namespace

AlertListState AlertListRead(std::vector<AlertRecord>& records, uint32_t minBytes) {
  records.clear();
  const std::u16string path = AlertListPath();
  if (path.empty()) return AlertListState::kNone;
  uint32_t size = 0, attributes = 0, error = 0;
  const int queried = FileQueryInfo(PathArg(path), &size, &attributes, &error);
  if (queried == kLibOpenFileNotFound || queried == kLibOpenPathNotFound) {
    return AlertListState::kNone;
  }
  if (queried != 0) {
    ListRefusedLog(FormatWindows(u"it cannot be looked at (%d, %d)", queried, error));
    return AlertListState::kRefused;
  }
  if (size < minBytes) return AlertListState::kNone;
  if (size > kAlertListMaxBytes) {
    const std::u16string held = size == kFileSizeTooLarge ? std::u16string(u"4 GiB or more")
                                                          : FormatWindows(u"%u bytes", size);
    ListRefusedLog(
        FormatWindows(u"it holds %s, more than the engine reads (%u)", held, kAlertListMaxBytes));
    return AlertListState::kRefused;
  }
  std::vector<uint8_t> bytes(size);
  const int got = RecordFileRead(PathArg(path), kWholeFile, 1, bytes.data(), size, &error);
  if (got < 0) {
    ListRefusedLog(FormatWindows(u"it cannot be read (%d, %d)", got, error));
    return AlertListState::kRefused;
  }
  bytes.resize(static_cast<size_t>(got));
  records = AlertListParse(bytes);
  // The writers write whole records only: bytes that no record covers are a file cut short or
  // damaged, and whatever follows them could not be read.
  size_t covered = 0;
  for (const AlertRecord& record : records) covered += record.head.alertLength;
  if (covered != bytes.size()) {
    ListRefusedLog(FormatWindows(u"its records end at byte %u of %u (a file cut short or damaged)",
                                 static_cast<uint32_t>(covered),
                                 static_cast<uint32_t>(bytes.size())));
    records.clear();
    return AlertListState::kRefused;
  }
  return AlertListState::kRead;
}

void AlertListWrite(const std::vector<AlertRecord>& records) {
  const std::u16string path = AlertListPath();
  if (path.empty()) return;
  std::string file;
  // The list never grows past what the engine reads back: a longer one would be taken for an
  // unreadable list by the next search, which would then write this search's devices alone in its
  // place. Records come in the callers' order (the stored ones first), so a full list keeps what it
  // held and the records that do not fit are left out and logged.
  int leftOut = 0;
  const DeviceListRecord* firstLeftOut = nullptr;
  for (const AlertRecord& record : records) {
    if (record.head.registration != kRegistrationAlert) continue;
    DeviceListRecord head = record.head;
    TimeText(head.firstSeenText, head.firstSeen);
    TimeText(head.lastAliveText, head.lastAlive);
    head.mergeMark = 0;
    const size_t before = file.size();
    AlertRecordAppend(head, record.slots, file);
    if (file.size() > kAlertListMaxBytes) {
      file.resize(before);
      if (leftOut++ == 0) firstLeftOut = &record.head;
    }
  }
  if (leftOut > 0) {
    EngineLogWrite(kLogWarning, kFunctionNumber,
                   FormatWindows(u" alert_dev.List is full (%u bytes): %d alert devices not "
                                 u"stored, the first %s",
                                 kAlertListMaxBytes, leftOut,
                                 platform::Utf8ToUtf16(MacText(firstLeftOut->mac))),
                   u"0001", u"AlertListWrite");
  }
  uint32_t error = 0;
  const int written = file.empty()
                          ? SettingsFileDeleteResult(PathArg(path), &error)
                          : RecordFileWrite(PathArg(path), static_cast<uint32_t>(file.size()),
                                            kRecordReplace, file.data(), &error);
  DataWriteChecked(written, error, path);
}

}  // namespace kestrin
