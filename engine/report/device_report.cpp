#include "engine/report/device_report.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "common/os_class.h"
#include "common/path_arg.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "common/text_field.h"
#include "common/win_format.h"
#include "engine/core/data_writes.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/switch_table.h"
#include "engine/report/mail_text.h"
#include "engine/report/notify_mail.h"
#include "engine/report/report_timing.h"
#include "engine/store/device_fields.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr char16_t kFunctionNumber[] = u"1116";
constexpr char16_t kFunctionName[] = u"DeviceReport";
constexpr char16_t kMessageListUnreadable[] = u"0001";
constexpr char16_t kMessageCsvFailed[] = u"0002";
constexpr char16_t kMessageNotMailed[] = u"0003";

std::string StatusText(uint8_t status) {
  switch (status) {
    case 1:
      return MailFixedText("稼働中");
    case 2:
    case 3:
      return MailFixedText("停止中");
    case 4:
      return MailFixedText("IPアドレス無し");
    case 5:
      return MailFixedText("IPアドレス無効");
    default:
      return MailFixedText("スイッチ未起動");
  }
}

std::string RegistrationText(uint8_t registration) {
  switch (registration) {
    case 1:
    case 2:
    case 3:
    case 8:
      return MailFixedText("正規");
    default:
      return MailFixedText("アラート");
  }
}

std::string MacColonText(const uint8_t* mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

// A character a file name of ours never holds: a path separator, a character that Windows mail
// readers refuse in attachment names, or a control character.
bool UnsafeInName(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
         c == '"' || c == '<' || c == '>' || c == '|';
}

std::string SafeName(std::string_view hubName) {
  std::string name = platform::Cp932ToUtf8(hubName);
  for (char& c : name) {
    if (UnsafeInName(static_cast<unsigned char>(c))) c = '_';
  }
  // No name of a parent folder or of a hidden file: no "..", no leading dot.
  for (size_t at = name.find(".."); at != std::string::npos; at = name.find("..", at)) {
    name.replace(at, 2, "__");
  }
  if (name.empty() || name.front() == '.') name.insert(0, "_");
  return name;
}

DeviceNameRecord NamesOf(const DeviceListRecord& device) {
  DeviceNameRecord names{};
  unsigned char mac[6];
  std::copy(device.mac, device.mac + 6, mac);
  const std::u16string path =
      Folders.devs + u"/" + platform::Utf8ToUtf16(DeviceFileName(mac, kDeviceNameSuffix));
  uint32_t error = 0;
  DeviceNameRead(PathArg(path), names, &error);
  return names;
}

// Writes one CSV into Tmp; true when it is there. A file that cannot be written is logged with
// its path and error: the report ends there without a mail, and the log says why.
bool CsvWrite(const std::string& name, const std::string& text, std::string& path) {
  const std::u16string wide = Folders.tmp + u"/" + platform::Utf8ToUtf16(name);
  uint32_t error = 0;
  const int written = RecordFileReplace(PathArg(wide), text.data(),
                                        static_cast<uint32_t>(text.size()), false, &error);
  if (written < 0) {
    DeviceReportLog(u" device report not sent: " + wide + u" cannot be written" +
                        FormatWindows(u" (error %u, ", error) +
                        DataWriteFailureWhy(wide, written, error) +
                        FormatWindows(u"); the report stays due and is tried again in %d minutes",
                                      static_cast<int>(kReportRetryInterval.count())),
                    kMessageCsvFailed);
    return false;
  }
  path = platform::Utf16ToUtf8(wide);
  return true;
}

}  // namespace

std::string CsvField(std::string_view text, bool outsideText) {
  std::string field;
  if (outsideText && !text.empty() &&
      (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) {
    field.push_back('\'');
  }
  field.append(text);
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string DeviceReportLine(const DeviceListRecord& device, const DeviceNameRecord& names,
                             uint32_t ageLimit, const std::string* hubName) {
  std::string line;
  if (hubName != nullptr) {
    line += *hubName == kNoHubName ? std::string(kNoHubName) : CsvField(*hubName, true);
    line += ',';
  }
  line += StatusText(device.status) + ',';
  line += MailFixedText(device.firstSeen > ageLimit ? "新規" : "既存") + ',';
  line += RegistrationText(device.registration) + ',';
  line += std::to_string(device.seenCount) + ',';
  line += CsvField(FieldText(device.firstSeenText), true) + ',';
  line += CsvField(FieldText(device.lastAliveText), true) + ',';
  line += CsvField(DeviceAddressText(device), true) + ',';
  line += MacColonText(device.mac) + ',';
  line += CsvField(FieldText(names.administratorName), true) + ',';
  line += CsvField(FieldText(names.dnsName), true) + ',';
  line += CsvField(OsShownText(FieldText(names.osText), device.type, device.subtype, device.role),
                   true) +
          ',';
  line += CsvField(FieldText(names.netbiosName), true);
  line += "\r\n";
  return line;
}

std::string HubReportFileName(std::string_view hubName, const StampRecordW& now,
                              uint16_t switchNumber, std::set<std::string>& used) {
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, ".%04u%02u%02u%02u%02u", now.year % 10000u, now.month % 100u,
                now.day % 100u, now.hour % 100u, now.minute % 100u);
  const std::string base = SafeName(hubName);
  std::string name = base + stamp + kHubReportSuffix;
  for (int n = 1; used.count(name) != 0; ++n) {
    std::string unique = base + "_" + std::to_string(switchNumber);
    if (n > 1) unique += "_" + std::to_string(n);
    name = unique + stamp + kHubReportSuffix;
  }
  used.insert(name);
  return name;
}

int DeviceReportWrite(const StampRecordW& now, uint32_t ageLimit,
                      const ReportScheduleRecord& schedule, pid_t* mailer) {
  if (mailer != nullptr) *mailer = -1;
  if (ReportSkipsDay(schedule, StampToSecondsW(now.text, kStampBaseYear))) return kDeviceReportDone;
  std::vector<DeviceListRecord> devices;
  if (!DeviceListLoad(devices)) {
    DeviceReportLog(
        FormatWindows(u" device report not sent: device_list.all cannot be read; the report "
                      u"stays due and is tried again in %d minutes",
                      static_cast<int>(kReportRetryInterval.count())),
        kMessageListUnreadable);
    return kDeviceReportNotWritten;
  }
  if (devices.empty()) return kDeviceReportDone;

  struct Hub {
    uint16_t switchNumber;
    std::string name;
    std::string lines;  // the hub's CSV
  };
  std::vector<Hub> hubs;
  for (int i = 0; i < std::min(SwitchCount, kSwitchTableCapacity); ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    hubs.push_back({hub.switchNumber, std::string(FieldText(hub.name)), {}});
  }

  // One pass over the list (which may hold many thousands of devices): each device's names are
  // read once, and its line goes into device_all.csv and into the file of every hub of its number.
  std::string all;
  for (const DeviceListRecord& device : devices) {
    const DeviceNameRecord names = NamesOf(device);
    const Hub* first = nullptr;
    for (Hub& hub : hubs) {
      if (hub.switchNumber != device.switchNumber) continue;
      if (first == nullptr) first = &hub;
      hub.lines += DeviceReportLine(device, names, ageLimit, nullptr);
    }
    const std::string hubName = first != nullptr ? first->name : std::string(kNoHubName);
    all += DeviceReportLine(device, names, ageLimit, &hubName);
  }
  std::string allPath;
  if (!CsvWrite(kDeviceReportFileName, all, allPath)) return kDeviceReportNotWritten;

  std::vector<std::string> hubPaths;
  std::set<std::string> used;
  for (const Hub& hub : hubs) {
    // A hub without devices has nothing to report: no empty file goes out for it.
    if (hub.lines.empty()) continue;
    std::string path;
    if (!CsvWrite(HubReportFileName(hub.name, now, hub.switchNumber, used), hub.lines, path)) {
      return kDeviceReportNotWritten;
    }
    hubPaths.push_back(path);
  }

  const std::string siteName(FieldText(EngineSettings.siteName));
  std::span<const std::string> hubFiles = hubPaths;
  std::string_view reportFile = allPath;
  if (schedule.contents == 3) reportFile = {};
  if (schedule.contents != 2 && schedule.contents != 3) hubFiles = {};
  const MailSendResult mailed = DeviceReportMail(hubFiles, reportFile, siteName, mailer);
  if (mailed == MailSendResult::kStarted) return kDeviceReportDone;
  // A report whose mail never reached the mailer was not sent: it stays due.
  DeviceReportLog(
      FormatWindows(mailed == MailSendResult::kNoSettings
                        ? u" device report not sent: the mail settings (alert_env.ctl) are "
                          u"missing or incomplete; the report stays due and is tried again "
                          u"in %d minutes"
                        : u" device report not sent: the mail could not be handed to the "
                          u"mailer; the report stays due and is tried again in %d minutes",
                    static_cast<int>(kReportRetryInterval.count())),
      kMessageNotMailed);
  return kDeviceReportNotMailed;
}

void DeviceReportLog(std::u16string_view text, std::u16string_view messageNumber) {
  EngineLogWrite(kLogWarning, kFunctionNumber, text, messageNumber, kFunctionName);
}

}  // namespace kestrin
