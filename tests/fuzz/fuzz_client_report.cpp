// Client disk reports come from any host of the network: whatever a datagram holds, the parser
// stays inside it, a drive's S.M.A.R.T. block lies wholly inside the datagram, and no name that
// becomes a folder can lead out of it. Each input is also tried with its total and last length
// made to add up, so that the fuzzer reaches the parts behind the head's checks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "engine/report/client_report_datagram.h"
#include "engine/report/smart_history.h"
#include "platform/codepage.h"

namespace {

using namespace kestrin;

void Check(std::span<const uint8_t> datagram) {
  ClientReport report;
  const int code = ClientReportParse(datagram, report);
  if (code < kClientReportStored || code > kClientReportPartOneShort) std::abort();
  if (code != kClientReportStored && code != kClientReportHostTextsBad) return;
  if (!ClientMacTextValid(report.macText)) std::abort();
  if (report.hostA.size() >= kHostTextWidthA || report.hostB.size() >= kHostTextWidthB)
    std::abort();
  const uint8_t* begin = datagram.data();
  const uint8_t* end = begin + datagram.size();
  size_t sections = 0;
  for (const ClientDrive& drive : report.drives) {
    if (drive.name.size() > kDriveNameBytes) std::abort();
    if (drive.usable != DriveNameUsable(drive.name)) std::abort();
    // Single bytes are never '/', '\\' or a control character; a '\\' may only be the second
    // byte of a pair.
    for (size_t i = 0; i < drive.name.size(); ++i) {
      const auto c = static_cast<unsigned char>(drive.name[i]);
      if (platform::IsSjisLeadByte(c)) {
        if (i + 1 >= drive.name.size()) std::abort();
        ++i;
        continue;
      }
      if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') std::abort();
    }
    if (!drive.section) continue;
    if (!drive.usable) std::abort();
    ++sections;
    const ClientDriveSection& section = *drive.section;
    if (section.smartBlock.data() < begin || section.smartBlock.data() + kSmartBlockBytes > end) {
      std::abort();
    }
    const std::string_view date = SmartDate(section.statusLine);
    if (SmartAttributeLines(date, section.smartBlock).size() > kSmartAttributesMax) std::abort();
    SmartTemperatureLine(date, section.smartBlock);
    const std::vector<DriveUsage> usage = DriveUsageParse(section.usageLine);
    if (usage.size() > kSmartUsageDrivesMax) std::abort();
    SmartUsageRecordMake(date, usage);
    SmartUsageText(usage);
    SmartStateText(section.statusLine);
  }
  if (sections > kClientReportSectionsMax) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(std::span<const uint8_t>(data, size));
  if (size < kClientReportHeaderBytes || size > kClientReportLargest) return 0;

  // The same bytes with the total set to the size and part 7 taking what the others leave.
  std::vector<uint8_t> fixed(data, data + size);
  const auto put = [&](size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) fixed[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  uint64_t others = 0;
  for (size_t i = 0; i < 6; ++i) {
    const size_t at = kClientReportLengthsOffset + 4 * i;
    others += fixed[at] | fixed[at + 1] << 8 | fixed[at + 2] << 16 |
              static_cast<uint32_t>(fixed[at + 3]) << 24;
  }
  if (others > size - kClientReportHeaderBytes) return 0;
  put(kClientReportTotalOffset, static_cast<uint32_t>(size));
  put(kClientReportLengthsOffset + 24,
      static_cast<uint32_t>(size - kClientReportHeaderBytes - others));
  Check(fixed);
  return 0;
}
