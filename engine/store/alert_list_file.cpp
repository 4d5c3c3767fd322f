#include "engine/store/alert_list_file.h"

#include <string>

#include "common/lib_error.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "common/win_format.h"
#include "engine/core/data_writes.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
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

// The number of the copy of a list: the first whose name is free, unless the copies kept already
// leave no room for it. 0, with the reason, when they do not.
int SetAsidePlace(size_t bytes, std::u16string& full) {
  int place = 0;
  int kept = 0;
  uint64_t keptBytes = 0;
  for (int number = 1; number <= kAlertSetAsideCopies; ++number) {
    const std::u16string copy = AlertSetAsidePath(number);
    uint32_t size = 0, attributes = 0, error = 0;
    const int queried = FileQueryInfo(PathArg(copy), &size, &attributes, &error);
    if (queried == kLibOpenFileNotFound) {
      if (place == 0) place = number;
      continue;
    }
    // Whatever stands at a copy's name (a link or folder too) keeps it taken.
    ++kept;
    if (queried == 0) keptBytes += size;
  }
  if (place == 0) {
    full = FormatWindows(u"%d copies are kept already", kAlertSetAsideCopies);
  } else if (keptBytes + bytes > kAlertSetAsideBytes) {
    full = FormatWindows(u"the %d copies kept already hold %u MiB of the %u MiB they may", kept,
                         static_cast<uint32_t>(keptBytes >> 20),
                         static_cast<uint32_t>(kAlertSetAsideBytes >> 20));
    place = 0;
  }
  return place;
}

// A list whose last record is cut short: the file as it was goes aside under a name of its own,
// and the list is rewritten with its whole records. False, with the list left as it is, when the
// copy cannot be made: the bytes cut off would else be lost.
bool CutTailSetAside(const std::vector<uint8_t>& bytes, const AlertListExtent& extent) {
  const auto cutAt = [&extent, &bytes] {
    return FormatWindows(u"a record cut short at byte %u of %u",
                         static_cast<uint32_t>(extent.wholeBytes),
                         static_cast<uint32_t>(bytes.size()));
  };
  std::u16string full;
  const int number = SetAsidePlace(bytes.size(), full);
  if (number == 0) {
    ListRefusedLog(u"it ends in " + cutAt() + u", and there is no room to set it aside as it is: " +
                   full + u" (remove those no longer needed)");
    return false;
  }
  const std::u16string aside = AlertSetAsidePath(number);
  uint32_t error = 0;
  const int copied = RecordFileWrite(PathArg(aside), static_cast<uint32_t>(bytes.size()),
                                     kRecordReplace, bytes.data(), &error);
  if (!DataWriteChecked(copied, error, aside)) {
    ListRefusedLog(u"it ends in " + cutAt() +
                   FormatWindows(u", and it cannot be set aside as it is (%d, %d)", copied, error));
    return false;
  }
  const std::u16string name = platform::Utf8ToUtf16(AlertSetAsideName(number));
  const uint32_t records = static_cast<uint32_t>(extent.records);
  if (AlertListWriteBytes(std::span(bytes).first(extent.wholeBytes))) {
    EngineLogWrite(kLogWarning, kFunctionNumber,
                   u" alert_dev.List ended in " + cutAt() +
                       FormatWindows(u": the file as it was is set aside beside it as %s, and its "
                                     u"%u whole records are kept",
                                     name, records),
                   u"0003", u"AlertListRead");
  } else {
    // The records are read all the same: the caller's own write may yet replace the list.
    EngineLogWrite(kLogWarning, kFunctionNumber,
                   u" alert_dev.List ends in " + cutAt() +
                       FormatWindows(u": the file as it was is set aside beside it as %s, but the "
                                     u"list could not be rewritten with its %u whole records and "
                                     u"is left as it is (they are read)",
                                     name, records),
                   u"0006", u"AlertListRead");
  }
  return true;
}

}  // namespace

AlertListState AlertListRead(std::vector<AlertRecord>& records, uint32_t minBytes) {
  records.clear();
  std::vector<uint8_t> bytes;
  const AlertListState state = AlertListReadBytes(bytes, minBytes);
  if (state == AlertListState::kRead) records = AlertListParse(bytes);
  return state;
}

AlertListState AlertListReadBytes(std::vector<uint8_t>& bytes, uint32_t minBytes,
                                  AlertListMend mend) {
  bytes.clear();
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
  bytes.resize(size);
  const int got = RecordFileRead(PathArg(path), kWholeFile, 1, bytes.data(), size, &error);
  if (got < 0) {
    ListRefusedLog(FormatWindows(u"it cannot be read (%d, %d)", got, error));
    bytes.clear();
    return AlertListState::kRefused;
  }
  bytes.resize(static_cast<size_t>(got));
  // The writers write whole records only. A record whose length is damaged hides whatever follows
  // it; one cut short at the end hides nothing but itself.
  const AlertListExtent extent = AlertListMeasure(bytes);
  if (extent.damaged) {
    ListRefusedLog(FormatWindows(u"its records end at byte %u of %u (a record's length is damaged)",
                                 static_cast<uint32_t>(extent.wholeBytes),
                                 static_cast<uint32_t>(bytes.size())));
    bytes.clear();
    return AlertListState::kRefused;
  }
  if (!extent.Whole(bytes.size())) {
    if (mend == AlertListMend::kLeave) {
      bytes.resize(extent.wholeBytes);
      return AlertListState::kCutTail;
    }
    if (!CutTailSetAside(bytes, extent)) {
      bytes.clear();
      return AlertListState::kRefused;
    }
    bytes.resize(extent.wholeBytes);
  }
  return AlertListState::kRead;
}

bool AlertListWriteBytes(std::span<const uint8_t> bytes) {
  const std::u16string path = AlertListPath();
  if (path.empty()) return false;
  uint32_t error = 0;
  const int written = bytes.empty()
                          ? SettingsFileDeleteResult(PathArg(path), &error)
                          : RecordFileWrite(PathArg(path), static_cast<uint32_t>(bytes.size()),
                                            kRecordReplace, bytes.data(), &error);
  return DataWriteChecked(written, error, path, StoredFile::kAlertList);
}

std::string AlertSetAsideName(int number) {
  return std::string(kAlertDeviceFileName) + "." + std::to_string(number) + kDamagedFileSuffix;
}

std::u16string AlertSetAsidePath(int number) {
  if (Folders.project.empty()) return {};
  return SettingsFilePath(PathArg(Folders.project), AlertSetAsideName(number));
}

size_t AlertRecordBytes(const AlertRecord& record) {
  return kAlertHeadBytes + AlertTextBuild(record.slots).size();
}

AlertListWritten AlertListWrite(const std::vector<AlertRecord>& records) {
  AlertListWritten result;
  const std::u16string path = AlertListPath();
  if (path.empty()) return result;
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
  result.written =
      AlertListWriteBytes(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
  result.bytes = file.size();
  result.leftOut = leftOut;
  return result;
}

}  // namespace kestrin
