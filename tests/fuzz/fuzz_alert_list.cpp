// alert_dev.List is written by the engine and the manager in a folder that every member of the
// group may write: the walk must stay inside the bytes and end on any length, also when it keeps
// the record the bytes end inside of, and whatever it reads must be written back as records that
// read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/alert_device_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrin;
  // A buffer of exactly `size` bytes, so that any read past it is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  const std::vector<AlertRecord> records = AlertListParse(bytes);

  // Keeping the record that the bytes end inside of adds that one record at most.
  const std::vector<AlertRecord> kept = AlertListParse(bytes, true, AlertListTail::kKeepCut);
  if (kept.size() < records.size() || kept.size() > records.size() + 1) std::abort();
  for (size_t i = 0; i < records.size(); ++i) {
    if (kept[i].slots != records[i].slots) std::abort();
  }

  // The whole records that the measure finds lie inside the bytes, and the walk reads each of them.
  const AlertListExtent extent = AlertListMeasure(bytes);
  if (extent.wholeBytes > size) std::abort();
  if (AlertListParse(std::span(bytes).first(extent.wholeBytes)).size() != extent.records) {
    std::abort();
  }

  std::string written;
  for (const AlertRecord& record : records) {
    for (const std::string& slot : record.slots) {
      if (slot.size() > kAlertSlotMax) std::abort();
    }
    if (!AlertRecordAppend(record.head, record.slots, written)) std::abort();
  }
  const std::vector<AlertRecord> again = AlertListParse(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(written.data()), written.size()));
  if (again.size() != records.size()) std::abort();
  for (size_t i = 0; i < records.size(); ++i) {
    if (again[i].slots != records[i].slots) std::abort();
    if (std::memcmp(reinterpret_cast<const uint8_t*>(&again[i].head) + 2,
                    reinterpret_cast<const uint8_t*>(&records[i].head) + 2,
                    kAlertHeadBytes - 2) != 0) {
      std::abort();
    }
  }
  return 0;
}
