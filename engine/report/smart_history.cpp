#include "engine/report/smart_history.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/report/client_report_files.h"

namespace kestrin {
namespace {

// Interface kinds whose block carries no attributes.
constexpr uint32_t kInterfaceNoAttributes1 = 3;
constexpr uint32_t kInterfaceNoAttributes2 = 19;
constexpr uint32_t kInterfaceFlagged = 4;

// Decimal digits as an unsigned 64-bit number; leading blanks are skipped, reading stops at the
// first other character, and a number too large for 64 bits stays at the largest.
uint64_t DecimalRead(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  uint64_t value = 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

void DateCopy(char (&field)[kSmartDateChars], std::string_view date) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, date.data(), std::min(date.size(), sizeof field));
}

std::string AttributeFileName(uint8_t id) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", id);
  return std::string(kSmartAttributePrefix) + hex + kSmartAttributeSuffix;
}

}  // namespace

std::string_view SmartDate(std::string_view statusLine) {
  return statusLine.substr(0, kSmartDateChars);
}

std::string_view SmartStateText(std::string_view statusLine) {
  size_t start = 0;
  for (size_t field = 0; field < kSmartStateField; ++field) {
    const size_t tab = statusLine.find('\t', start);
    if (tab == std::string_view::npos) return {};
    start = tab + 1;
  }
  const std::string_view rest = statusLine.substr(start);
  return rest.substr(0, rest.find('\t'));
}

std::vector<SmartAttributeLine> SmartAttributeLines(
    std::string_view date, std::span<const uint8_t, kSmartBlockBytes> block) {
  std::vector<SmartAttributeLine> lines;
  const uint32_t kind = ReportU32(block, kSmartInterfaceOffset);
  const uint32_t flag = ReportU32(block, kSmartFlagOffset);
  if (kind == kInterfaceNoAttributes1 || kind == kInterfaceNoAttributes2 ||
      (kind == kInterfaceFlagged && flag != 0)) {
    return lines;
  }
  // The count comes from the client: never more entries than the attribute table holds.
  const uint32_t count = std::min(ReportU32(block, kSmartCountOffset), kSmartAttributesMax);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = block.data() + kSmartAttributeTable + i * kSmartEntryBytes;
    const uint8_t threshold = block[kSmartThresholdTable + i * kSmartEntryBytes + 1];
    char values[64];
    std::snprintf(values, sizeof values, ",%u,%u,%u,%02X%02X%02X%02X\r\n", entry[3], entry[4],
                  threshold, entry[8], entry[7], entry[6], entry[5]);
    lines.push_back({entry[0], std::string(date) + values});
  }
  return lines;
}

std::optional<std::string> SmartTemperatureLine(std::string_view date,
                                                std::span<const uint8_t, kSmartBlockBytes> block) {
  const auto temperature = static_cast<int32_t>(ReportU32(block, kSmartTemperatureOffset));
  if (temperature <= kSmartNoTemperature) return std::nullopt;
  // Below zero only the low byte is written, so the field keeps its two digits.
  const uint32_t shown = temperature < 0 ? static_cast<uint32_t>(temperature) & 0xFF
                                         : static_cast<uint32_t>(temperature);
  char value[32];
  std::snprintf(value, sizeof value, ",55,50,0,%02X\r\n", shown);
  return std::string(date) + value;
}

std::vector<DriveUsage> DriveUsageParse(std::string_view usageLine) {
  std::vector<DriveUsage> drives;
  size_t start = 0;
  while (start < usageLine.size() && drives.size() < kSmartUsageDrivesMax) {
    const size_t end = std::min(usageLine.find('/', start), usageLine.size());
    const std::string_view entry = usageLine.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    DriveUsage& drive = drives.emplace_back();
    drive.letter = entry[0];
    std::string_view numbers = entry.size() > 3 ? entry.substr(3) : std::string_view();
    for (uint64_t& number : drive.numbers) {
      const size_t comma = numbers.find(',');
      number = DecimalRead(numbers.substr(0, comma));
      numbers = comma == std::string_view::npos ? std::string_view() : numbers.substr(comma + 1);
    }
  }
  return drives;
}

SmartDataRecord SmartDataRecordMake(std::string_view date,
                                    std::span<const uint8_t, kSmartBlockBytes> block) {
  SmartDataRecord record{};
  DateCopy(record.date, date);
  record.blank = ' ';
  std::memcpy(record.block, block.data(), kSmartBlockBytes);
  return record;
}

SmartUsageRecord SmartUsageRecordMake(std::string_view date,
                                      const std::vector<DriveUsage>& drives) {
  SmartUsageRecord record{};
  DateCopy(record.date, date);
  for (size_t i = 0; i < drives.size() && i < kSmartUsageDrivesMax; ++i) {
    record.drives[i].letter = drives[i].letter;
    std::memcpy(record.drives[i].numbers, drives[i].numbers, sizeof drives[i].numbers);
  }
  return record;
}

std::string SmartUsageText(const std::vector<DriveUsage>& drives) {
  constexpr uint64_t kMillion = 1000000;
  std::string text;
  for (const DriveUsage& drive : drives) {
    char entry[96];
    std::snprintf(entry, sizeof entry, ":%" PRIu64 ",%" PRIu64 ",%" PRIu64 ";",
                  drive.numbers[0] / kMillion, drive.numbers[1] / kMillion,
                  drive.numbers[2] / kMillion);
    text += drive.letter;
    text += entry;
  }
  return text + "\r\n";
}

int SmartHistoryStore(const std::u16string& hostFolder, std::string_view statusLine,
                      std::string_view usageLine, std::span<const uint8_t, kSmartBlockBytes> block,
                      std::string& driveName, const ClientStoreTerms& terms) {
  const std::u16string folder = ClientPathJoin(hostFolder, driveName);
  const std::string statusText = std::string(statusLine) + "\r\n";
  // At the Smart folder's limit nothing is added to a history; the latest values still replace
  // the ones before.
  const bool history = !terms.atLimit;
  if (history) {
    ClientFileAppend(hostFolder, kSmartStatusHistoryFile, statusText, kSmartStatusHistoryMaxBytes);
  }
  driveName += " - ";
  driveName += SmartStateText(statusLine);
  driveName += "\r\n";
  // A drive whose folder cannot be made (or may not be, this hour) keeps only its host's lines.
  if (!ClientFolderMake(folder, terms)) return 0;

  const std::string_view date = SmartDate(statusLine);
  if (history) {
    for (const SmartAttributeLine& attribute : SmartAttributeLines(date, block)) {
      ClientFileAppend(folder, AttributeFileName(attribute.id), attribute.line,
                       kSmartLineHistoryMaxBytes);
    }
    if (const std::optional<std::string> line = SmartTemperatureLine(date, block)) {
      ClientFileAppend(folder, kSmartTemperatureFile, *line, kSmartLineHistoryMaxBytes);
    }
  }
  const SmartDataRecord data = SmartDataRecordMake(date, block);
  const std::string_view dataBytes(reinterpret_cast<const char*>(&data), sizeof data);
  if (history) {
    ClientRecordAppend(folder, kSmartDataHistoryFile, &data, sizeof data, kSmartRecordHistoryMax);
  }
  ClientFileReplace(folder, kSmartDataLatestFile, dataBytes);
  ClientFileReplace(folder, kSmartStatusLatestFile, statusText);

  const std::vector<DriveUsage> drives = DriveUsageParse(usageLine);
  const SmartUsageRecord usage = SmartUsageRecordMake(date, drives);
  ClientFileReplace(folder, kSmartUsageLatestFile,
                    std::string_view(reinterpret_cast<const char*>(&usage), sizeof usage));
  if (history) {
    ClientRecordAppend(folder, kSmartUsageHistoryFile, &usage, sizeof usage,
                       kSmartRecordHistoryMax);
  }
  ClientFileReplace(folder, kSmartUsageTextFile, SmartUsageText(drives));
  return 0;
}

}  // namespace kestrin
