#include "manager/views/scan_report_read.h"

#include <cstring>

#include "common/record_file.h"

namespace kestrin {

size_t ScanReportRecordBytes(const ScanReportHead& head) {
  const size_t hubs = head.cancelled != 0 ? 0 : head.registeredHubs;
  return sizeof(ScanReportHead) + hubs * sizeof(ScanReportHubEntry) + 2;
}

ScanReportWalk ScanReportParse(std::span<const uint8_t> bytes, const ScanReportVisit& visit) {
  ScanReportWalk walk;
  std::vector<ScanReportHubEntry> hubs;
  while (bytes.size() - walk.consumed >= sizeof(ScanReportHead)) {
    const uint8_t* at = bytes.data() + walk.consumed;
    ScanReportRecordView record{};
    std::memcpy(&record.head, at, sizeof record.head);
    if (record.head.cancelled == 0 && record.head.registeredHubs > kScanReportMaxHubs) {
      walk.broken = true;
      break;
    }
    const size_t length = ScanReportRecordBytes(record.head);
    if (bytes.size() - walk.consumed < length) break;
    if (at[length - 2] != '\r' || at[length - 1] != '\n') {
      walk.broken = true;
      break;
    }
    hubs.resize((length - sizeof record.head - 2) / sizeof(ScanReportHubEntry));
    if (!hubs.empty()) {
      std::memcpy(hubs.data(), at + sizeof record.head, hubs.size() * sizeof hubs[0]);
    }
    record.hubs = hubs;
    walk.consumed += length;
    if (!visit(record)) {
      walk.stopped = true;
      break;
    }
  }
  return walk;
}

int ScanReportForEach(const std::u16string& path, const ScanReportVisit& visit) {
  std::string utf8;
  if (!PathArg(path).ToUtf8(utf8)) return kLibOpenPathLength;
  UniqueFd fd;
  uint32_t error = 0;
  int rc = FileOpenForReading(utf8, fd, &error);
  if (rc != kLibSuccess) return rc;
  // A piece holds the record cut at the end of the last one and a whole new piece.
  std::vector<uint8_t> buffer;
  std::vector<uint8_t> piece(kScanReportChunkBytes);
  for (;;) {
    uint32_t got = 0;
    rc = FileReadExact(fd.Get(), piece.data(), kScanReportChunkBytes, &got, &error);
    if (rc != kLibSuccess && rc != kLibShortRead) return rc;
    if (got == 0) return kLibSuccess;
    buffer.insert(buffer.end(), piece.begin(), piece.begin() + got);
    const ScanReportWalk walk = ScanReportParse(buffer, visit);
    if (walk.broken || walk.stopped) return kLibSuccess;
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(walk.consumed));
    if (got < kScanReportChunkBytes) return kLibSuccess;
  }
}

}  // namespace kestrin
