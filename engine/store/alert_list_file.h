#pragma once
// Reading and writing alert_dev.List in the data folder (records: common/alert_device_record.h).

#include <cstdint>
#include <vector>

#include "common/alert_device_record.h"

namespace kestrin {

// What AlertListRead made of the file.
enum class AlertListState {
  kNone,     // missing, or shorter than the caller's least size: no record to keep
  kRead,     // every byte of the file read as whole records
  kRefused,  // larger than kAlertListMaxBytes, unreadable, or not whole records to its end
};

// Reads the records of the whole file. A list the engine refuses holds alert devices it could not
// read: the callers leave it alone, since a rewrite from what was read would lose them, and the
// log says why.
AlertListState AlertListRead(std::vector<AlertRecord>& records, uint32_t minBytes);

// Writes the records whose registration state is 0 (alert devices), with their time texts
// formatted from their first-seen and last-alive times, as the whole file; deletes the file when
// none is left. The file never grows past kAlertListMaxBytes: a record that would take it past
// is left out, and the log says how many were and which came first.
void AlertListWrite(const std::vector<AlertRecord>& records);

}  // namespace kestrin
