#pragma once
// Reading and writing alert_dev.List in the data folder (records: common/alert_device_record.h).

#include <cstdint>
#include <vector>

#include "common/alert_device_record.h"

namespace kestrin {

// Reads the records of the whole file. False when it is missing, shorter than `minBytes`, larger
// than kAlertListMaxBytes or cannot be read.
bool AlertListRead(std::vector<AlertRecord>& records, uint32_t minBytes);

// Writes the records whose registration state is 0 (alert devices), with their time texts
// formatted from their first-seen and last-alive times, as the whole file; deletes the file when
// none is left. The file never grows past kAlertListMaxBytes: a record that would take it past
// is left out, and the log says how many were and which came first.
void AlertListWrite(const std::vector<AlertRecord>& records);

}  // namespace kestrin
