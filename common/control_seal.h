#pragma once
// The seal of the settings record: the time of the change and a CRC-32 over the settings proper
// (bytes 32..17615), written into the record before every write that follows a change.
//
// The CRC is the reflected polynomial 0xEDB88320 with initial value 0 and no final inversion.
// That is not zlib's crc32 (which starts from and ends with 0xFFFFFFFF): "123456789" gives
// 0x2DFD2D88 here, and any run of zero bytes gives 0.

#include <cstddef>
#include <cstdint>

#include "common/control_record.h"

namespace kestrin {

// The CRC's range inside the record.
inline constexpr size_t kSealFirstByte = 32;
inline constexpr size_t kSealEndByte = 17616;  // one past the last byte

// Continues a CRC over `size` bytes (start with crc 0).
uint32_t SealCrc32(const void* data, size_t size, uint32_t crc = 0);

// The CRC of the record's bytes 32..17615.
uint32_t ControlRecordCrc(const ControlRecord& record);

// Stores the CRC only (the first start and the repairs at load keep their time).
void SealControlRecordCrc(ControlRecord& record);

// Stores the change time and then the CRC: the seal before every write that follows a change.
void SealControlRecord(ControlRecord& record);
// The same with a given change time (seconds since 2000).
void SealControlRecordAt(ControlRecord& record, uint32_t now);

}  // namespace kestrin
