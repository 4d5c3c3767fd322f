#pragma once
// "<MAC>.mail.srv" in the Devs folder: the monitoring and mail settings of one device, a 244-byte
// header followed by the texts of up to two mail blocks. Block 1 is the mail on a server-scan
// failure, block 2 the mail on an exceeded resource level. The file is written whole and holds
// at most 10,240 bytes.
//
// A block is a run of marked texts, each written only when not empty: "$1,$" and the CC
// addresses, "$2,$" and the BCC addresses, "$3,$" and the title, "$4,$" and the body, and always
// the end mark "$9,$". A mark is exactly those four bytes, so a text such as "$1,000" is text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/path_arg.h"

namespace kestrin {

#pragma pack(push, 1)
struct DeviceMailHeader {
  uint8_t present;       // 1: settings present (0: monitoring switched off)
  uint8_t blocks;        // bit 0 block 1 present, bit 1 block 2 present
  uint16_t totalLength;  // block 1 + block 2
  uint16_t block1Length;
  uint16_t block2Length;
  uint32_t deviceId;      // the device's id in the device list
  uint8_t mac[8];         // 6 bytes and 2 further bytes
  char addressText[16];   // "%d.%d.%d.%d"
  uint8_t listBytes[16];  // the 16 bytes after the address text in the device list record
  char block1Sender[48];
  char block1Recipient[48];
  char block2Sender[48];
  char block2Recipient[48];
};
#pragma pack(pop)

static_assert(sizeof(DeviceMailHeader) == 244);
static_assert(offsetof(DeviceMailHeader, totalLength) == 2);
static_assert(offsetof(DeviceMailHeader, block1Length) == 4);
static_assert(offsetof(DeviceMailHeader, block2Length) == 6);
static_assert(offsetof(DeviceMailHeader, deviceId) == 8);
static_assert(offsetof(DeviceMailHeader, mac) == 12);
static_assert(offsetof(DeviceMailHeader, addressText) == 20);
static_assert(offsetof(DeviceMailHeader, listBytes) == 36);
static_assert(offsetof(DeviceMailHeader, block1Sender) == 52);
static_assert(offsetof(DeviceMailHeader, block1Recipient) == 100);
static_assert(offsetof(DeviceMailHeader, block2Sender) == 148);
static_assert(offsetof(DeviceMailHeader, block2Recipient) == 196);

inline constexpr uint32_t kDeviceMailHeaderSize = sizeof(DeviceMailHeader);
inline constexpr uint32_t kDeviceMailMaxFile = 10240;
inline constexpr uint32_t kDeviceMailMaxText = kDeviceMailMaxFile - kDeviceMailHeaderSize;
inline constexpr uint8_t kMailBlock1 = 0x01;
inline constexpr uint8_t kMailBlock2 = 0x02;

// The texts of one mail block (Shift_JIS).
struct MailBlock {
  std::string cc;
  std::string bcc;
  std::string title;
  std::string body;
};

struct DeviceMailSettings {
  DeviceMailHeader header;  // lengths and block bits are set by the encoder
  bool hasBlock[2];
  MailBlock blocks[2];
};

// The marked texts of a block. Text before the first mark and after the end mark is ignored;
// without an end mark the last text runs to the end of the block.
MailBlock MailBlockParse(std::string_view text);

// The block's marked texts with the end mark; "$9,$" alone when every text is empty. Returns
// false when a text would not come back the same (it holds a mark, or ends in a part of one).
bool MailBlockEncode(const MailBlock& block, std::string& text);

// Decodes a file's bytes. Returns 0, or -8 when the bytes are shorter than the header or a length
// field reaches past them (nothing past `size` is read).
int DeviceMailSettingsParse(const void* data, size_t size, DeviceMailSettings& settings);

// Encodes the settings: the header with its lengths and block bits, then the blocks present.
// Returns 0, or -8 when a text cannot be encoded or the file would pass 10,240 bytes.
int DeviceMailSettingsEncode(const DeviceMailSettings& settings, std::string& bytes);

// The file's name for a device's MAC: "%02X-%02X-%02X-%02X-%02X-%02X.mail.srv".
std::string DeviceMailSettingsFileName(const uint8_t (&mac)[6]);

// Reads and decodes the file: 0, -8 as for the parser (also for a file over 10,240 bytes) or the
// read's negative code (-46 when missing).
int DeviceMailSettingsRead(const PathArg& path, DeviceMailSettings& settings, uint32_t* errOut);

// Encodes and writes the file whole.
int DeviceMailSettingsWrite(const PathArg& path, const DeviceMailSettings& settings,
                            uint32_t* errOut);

}  // namespace kestrin
