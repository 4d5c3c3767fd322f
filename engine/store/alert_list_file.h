#pragma once
// Reading and writing alert_dev.List in the data folder (records: common/alert_device_record.h).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/alert_device_record.h"

namespace kestrin {

// What AlertListRead made of the file.
enum class AlertListState {
  kNone,     // missing, or shorter than the caller's least size: no record to keep
  kRead,     // its whole records read (a cut tail set aside first)
  kRefused,  // larger than kAlertListMaxBytes, unreadable, or damaged before its end
  kCutTail,  // whole records but for a cut tail, left for a reader that may mend it (kLeave)
};

// Whether a read may mend a list cut short at its end, which rewrites it: only under DataLock.
enum class AlertListMend { kMend, kLeave };

// Reads the records of the whole file. A list whose records are whole but for a cut tail (a
// write cut short, or bytes a member appended) is mended at once: the file as it was is set aside
// (AlertSetAsidePath), the list is rewritten with its whole records and the log says so; the
// records are then read as those of a whole list (also when the rewrite failed, which the log
// tells). No room left for the copy leaves the list alone, as a damaged one. A list the engine
// refuses holds alert devices it could not read: the callers leave it alone, since a rewrite from
// what was read would lose them, and the log says why (and so, in words, does the manager, which
// judges the file by the same rules).
AlertListState AlertListRead(std::vector<AlertRecord>& records, uint32_t minBytes);

// Every copy of the list set aside is kept under a name of its own beside it,
// "alert_dev.List.<n>.bad" with n from 1, the first free one taken, until the administrator
// removes it. Their number and their bytes
// together are bounded, so that bytes appended again and again cannot fill the disk: without room
// the list is left as it is and the log says why.
inline constexpr int kAlertSetAsideCopies = 8;
inline constexpr uint64_t kAlertSetAsideBytes = uint64_t{4} * kAlertListMaxBytes;
std::string AlertSetAsideName(int number);
std::u16string AlertSetAsidePath(int number);

// The same read, giving the bytes of the whole records as they stand (empty unless kRead), for a
// change that only takes records out and need not read their texts. With kLeave a list cut short
// is read as it stands, its whole records given, and left for a reader that mends it (kCutTail).
AlertListState AlertListReadBytes(std::vector<uint8_t>& bytes, uint32_t minBytes,
                                  AlertListMend mend = AlertListMend::kMend);

// Writes bytes of whole records, as AlertListReadBytes gave them less some, as the whole file, or
// deletes it when none is left. False when that failed (logged).
bool AlertListWriteBytes(std::span<const uint8_t> bytes);

// What AlertListWrite wrote.
struct AlertListWritten {
  bool written = false;  // the file holds the records (or was deleted, none being left)
  size_t bytes = 0;      // its size
  int leftOut = 0;       // alert records that did not fit below kAlertListMaxBytes
};

// Writes the records whose registration state is 0 (alert devices), with their time texts
// formatted from their first-seen and last-alive times, as the whole file; deletes the file when
// none is left. The file never grows past kAlertListMaxBytes: a record that would take it past
// is left out, and the log says how many were and which came first.
AlertListWritten AlertListWrite(const std::vector<AlertRecord>& records);

// The bytes a record takes in the file.
size_t AlertRecordBytes(const AlertRecord& record);

}  // namespace kestrin
