#include "common/control_seal.h"

#include <array>

#include "common/stamp.h"

namespace kestrin {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t SealCrc32(const void* data, size_t size, uint32_t crc) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t ControlRecordCrc(const ControlRecord& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  return SealCrc32(bytes + kSealFirstByte, kSealEndByte - kSealFirstByte);
}

void SealControlRecordCrc(ControlRecord& record) { record.crc = ControlRecordCrc(record); }

void SealControlRecord(ControlRecord& record) { SealControlRecordAt(record, StampNowSeconds()); }

void SealControlRecordAt(ControlRecord& record, uint32_t now) {
  record.sealedAt = now;
  SealControlRecordCrc(record);
}

}  // namespace kestrin
