#pragma once
// The 16-byte value block that the engine keeps for each printer, UPS and host (the device's
// "current values", at byte 144 of its device list record), and the UPS sub-types that say how a
// UPS's block was filled. The engine's printer, UPS and host-resource polls fill it; the manager's
// detail views show it. Numbers are little-endian; a byte holds its value's low byte.
//
// Printer (type 14): u32 at 0 marker life count, u32 at 4 marker power-on count, byte 8 device
//   status, byte 9 printer status, byte 10 the first byte of the detected error state.
// UPS (type 16): byte 0 battery charge %, byte 1 battery temperature, byte 2 output source
//   (enterprise 318: output status), byte 3 battery status, byte 4 battery replace indicator
//   (enterprise 318 only), u32 at 8 seconds on battery (UPS MIB only).
// Host: bytes 4, 5 and 6 processor, memory and disk use in %.

#include <cstdint>

namespace kestrin {

inline constexpr uint32_t kDeviceValueBytes = 16;

// Byte positions in the block.
inline constexpr int kPrinterDeviceStatusAt = 8;
inline constexpr int kPrinterStatusAt = 9;
inline constexpr int kPrinterErrorStateAt = 10;
inline constexpr int kUpsOutputSourceAt = 2;
inline constexpr int kUpsBatteryStatusAt = 3;
inline constexpr int kUpsReplaceBatteryAt = 4;
inline constexpr int kUpsSecondsOnBatteryAt = 8;  // u32
inline constexpr int kHostCpuPercentAt = 4;
inline constexpr int kHostMemoryPercentAt = 5;
inline constexpr int kHostDiskPercentAt = 6;

// UPS sub-types (the device's OS class sub-type).
inline constexpr uint8_t kUpsSubtypeUpsMib = 1;
inline constexpr uint8_t kUpsSubtypeEnterprise318 = 2;

}  // namespace kestrin
