#include "common/mail_settings.h"

#include <cstring>
#include <memory>

#include "common/lib_error.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/stored_data.h"

namespace kestrin {
namespace {

constexpr char kEndDigit = '9';

// The mark's digit when a whole 4-byte mark ("$d,$", d one of 1 2 3 4 9) starts at `at`, else 0.
char MarkAt(std::string_view text, size_t at) {
  if (at + 4 > text.size() || text[at] != '$' || text[at + 2] != ',' || text[at + 3] != '$') {
    return 0;
  }
  const char digit = text[at + 1];
  return (digit >= '1' && digit <= '4') || digit == kEndDigit ? digit : 0;
}

size_t NextMark(std::string_view text, size_t from) {
  for (size_t at = text.find('$', from); at != std::string_view::npos;
       at = text.find('$', at + 1)) {
    if (MarkAt(text, at) != 0) return at;
  }
  return std::string_view::npos;
}

std::string* FieldFor(MailBlock& block, char digit) {
  switch (digit) {
    case '1':
      return &block.cc;
    case '2':
      return &block.bcc;
    case '3':
      return &block.title;
    case '4':
      return &block.body;
    default:
      return nullptr;
  }
}

bool SameBlock(const MailBlock& a, const MailBlock& b) {
  return a.cc == b.cc && a.bcc == b.bcc && a.title == b.title && a.body == b.body;
}

}  // namespace

MailBlock MailBlockParse(std::string_view text) {
  MailBlock block;
  for (size_t at = NextMark(text, 0); at != std::string_view::npos;) {
    const char digit = MarkAt(text, at);
    if (digit == kEndDigit) break;
    const size_t start = at + 4;
    const size_t next = NextMark(text, start);
    const size_t end = next == std::string_view::npos ? text.size() : next;
    *FieldFor(block, digit) = std::string(text.substr(start, end - start));
    at = next;
  }
  return block;
}

bool MailBlockEncode(const MailBlock& block, std::string& text) {
  std::string encoded;
  const std::pair<char, const std::string*> parts[] = {
      {'1', &block.cc}, {'2', &block.bcc}, {'3', &block.title}, {'4', &block.body}};
  for (const auto& [digit, field] : parts) {
    if (field->empty()) continue;
    encoded += '$';
    encoded += digit;
    encoded += ",$";
    encoded += *field;
  }
  encoded += "$9,$";
  // The format has no escape: refuse a text that would read back as something else.
  if (!SameBlock(MailBlockParse(encoded), block)) return false;
  text = std::move(encoded);
  return true;
}

int DeviceMailSettingsParse(const void* data, size_t size, DeviceMailSettings& settings) {
  if (data == nullptr || size < kDeviceMailHeaderSize) return kLibBadArgument;
  DeviceMailHeader header;
  std::memcpy(&header, data, sizeof header);
  const size_t available = size - kDeviceMailHeaderSize;
  const size_t length1 = header.block1Length;
  const size_t length2 = header.block2Length;
  if (length1 + length2 > available || header.totalLength > available) return kLibBadArgument;

  const std::string_view text(static_cast<const char*>(data) + kDeviceMailHeaderSize, available);
  settings.header = header;
  settings.hasBlock[0] = (header.blocks & kMailBlock1) != 0;
  settings.hasBlock[1] = (header.blocks & kMailBlock2) != 0;
  settings.blocks[0] = settings.hasBlock[0] ? MailBlockParse(text.substr(0, length1)) : MailBlock{};
  settings.blocks[1] =
      settings.hasBlock[1] ? MailBlockParse(text.substr(length1, length2)) : MailBlock{};
  return kLibSuccess;
}

int DeviceMailSettingsEncode(const DeviceMailSettings& settings, std::string& bytes) {
  std::string blockText[2];
  for (int i = 0; i < 2; ++i) {
    if (settings.hasBlock[i] && !MailBlockEncode(settings.blocks[i], blockText[i])) {
      return kLibBadArgument;
    }
  }
  const size_t total = blockText[0].size() + blockText[1].size();
  if (total > kDeviceMailMaxText) return kLibBadArgument;

  DeviceMailHeader header = settings.header;
  header.blocks = static_cast<uint8_t>((settings.hasBlock[0] ? kMailBlock1 : 0) |
                                       (settings.hasBlock[1] ? kMailBlock2 : 0));
  header.totalLength = static_cast<uint16_t>(total);
  header.block1Length = static_cast<uint16_t>(blockText[0].size());
  header.block2Length = static_cast<uint16_t>(blockText[1].size());
  bytes.assign(reinterpret_cast<const char*>(&header), sizeof header);
  bytes += blockText[0];
  bytes += blockText[1];
  return kLibSuccess;
}

std::string DeviceMailSettingsFileName(const uint8_t (&mac)[6]) {
  return DeviceFileName(mac, kDeviceMailSuffix);
}

int DeviceMailSettingsRead(const PathArg& path, DeviceMailSettings& settings, uint32_t* errOut) {
  auto buffer = std::make_unique<char[]>(kDeviceMailMaxFile);
  const int rc = RecordFileRead(path, kWholeFile, 1, buffer.get(), kDeviceMailMaxFile, errOut);
  if (rc < 0) return rc;
  return DeviceMailSettingsParse(buffer.get(), static_cast<size_t>(rc), settings);
}

int DeviceMailSettingsWrite(const PathArg& path, const DeviceMailSettings& settings,
                            uint32_t* errOut) {
  std::string bytes;
  const int rc = DeviceMailSettingsEncode(settings, bytes);
  if (rc != kLibSuccess) return rc;
  return SettingsFileWriteWhole(path, bytes.data(), static_cast<uint32_t>(bytes.size()), errOut);
}

}  // namespace kestrin
