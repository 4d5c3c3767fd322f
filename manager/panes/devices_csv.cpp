#include "manager/panes/devices_csv.h"

#include <cstring>
#include <vector>

#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/file_query.h"
#include "common/os_class.h"
#include "common/record_file.h"
#include "common/res_string.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "common/text_field.h"
#include "common/win_format.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/views/aside_work.h"
#include "platform/codepage.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

constexpr char16_t kSaveTitle[] = u"検知済みデバイスリストの保存";
constexpr char16_t kSaveFilter[] = u"CSVファイル(*.csv)";
constexpr char16_t kSaveExtension[] = u"csv";

// The device list is read whole; a list that grows while it is read is read again, at most this
// often.
constexpr int kReadTries = 3;

// The fixed texts of the fields, in code page 932.
struct FixedTexts {
  std::string alive = platform::Utf16ToCp932(u"稼働中");
  std::string stopped = platform::Utf16ToCp932(u"停止中");
  std::string noAddress = platform::Utf16ToCp932(u"IPアドレス無し");
  std::string addressInvalid = platform::Utf16ToCp932(u"IPアドレス無効");
  std::string hubNotStarted = platform::Utf16ToCp932(u"スイッチ未起動");
  std::string newDevice = platform::Utf16ToCp932(u"新規");
  std::string knownDevice = platform::Utf16ToCp932(u"既存");
  std::string regular = platform::Utf16ToCp932(u"正規");
  std::string alert = platform::Utf16ToCp932(u"アラート");
};

const std::string& StatusText(const FixedTexts& texts, uint8_t status) {
  switch (status) {
    case kStatusAlive:
      return texts.alive;
    case kStatusNotAlive:
    case kStatusNotSeen:
      return texts.stopped;
    case kStatusNoAddress:
      return texts.noAddress;
    case kStatusAddressTaken:
      return texts.addressInvalid;
    default:
      return texts.hubNotStarted;
  }
}

bool Regular(uint8_t registration) {
  return registration == kRegistrationWhiteListed || registration == kRegistrationRegular ||
         registration == kRegistrationApplied || registration == kRegistrationHubMac;
}

// Only whole characters of code page 932: a lead byte without its second half, and a byte that
// is no character on its own, become '?'; the conversion then takes care of pairs that name no
// character.
std::string WholeCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (platform::IsSjisLeadByte(byte)) {
      if (i + 1 < text.size() &&
          platform::IsSjisTrailByte(static_cast<unsigned char>(text[i + 1]))) {
        out.append(text.substr(i, 2));
        ++i;
      } else {
        out += '?';
      }
    } else if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF)) {
      out += static_cast<char>(byte);
    } else {
      out += '?';
    }
  }
  return out;
}

// Reads the whole device list; a missing file is an empty list. A list longer than the engine
// reads (kDeviceListMaxBytes) is refused (-8, error 122) as the engine refuses it: it is never
// exported cut, nor held whole however large someone made it.
int DeviceListRead(const std::u16string& installFolder, std::vector<uint8_t>& bytes,
                   uint32_t* errOut) {
  const std::u16string path = SettingsFilePath(PathArg(installFolder), kDeviceListFileName);
  for (int tries = 0; tries < kReadTries; ++tries) {
    uint32_t size = 0;
    uint32_t attributes = 0;
    int result = FileQueryInfo(PathArg(path), &size, &attributes, errOut);
    if (result == kLibOpenFileNotFound) {
      bytes.clear();
      return 0;
    }
    if (result != 0) return result;
    if (size > kDeviceListMaxBytes) {
      *errOut = platform::kErrorInsufficientBuffer;
      return kLibBadArgument;
    }
    // One byte more than the file had tells whether it grew meanwhile.
    bytes.assign(size + 1, 0);
    uint32_t got = 0;
    result = SettingsFileReadPrefix(PathArg(path), bytes.data(), size + 1, &got, errOut);
    if (result == kLibOpenFileNotFound) {
      bytes.clear();
      return 0;
    }
    if (result != 0) return result;
    if (got <= size) {
      bytes.resize(got);
      return 0;
    }
  }
  *errOut = 0;
  return kLibBadArgument;
}

std::string SwitchName(const ControlRecord& record, uint16_t switchNumber) {
  for (int g = 0; g < GroupsInUse(record); ++g) {
    const GroupRecord& group = record.groups[g];
    for (int s = 0; s < SwitchesInUse(group); ++s) {
      if (group.switches[s].switchId == switchNumber) {
        return std::string(FieldText(group.switches[s].name));
      }
    }
  }
  return kUnknownSwitchName;
}

void AppendLine(std::string& text, const FixedTexts& fixed, const DeviceListRecord& device,
                const DeviceNameRecord& names, const std::string* hubName) {
  auto field = [&text](std::string_view value) {
    text += CsvField(value);
    text += ',';
  };
  if (hubName != nullptr) {
    // "-----" is the export's own mark, not a value that could be taken for a formula.
    if (*hubName == kUnknownSwitchName) {
      text += kUnknownSwitchName;
      text += ',';
    } else {
      field(*hubName);
    }
  }
  field(StatusText(fixed, device.status));
  field(device.firstStoredNow == 1 ? fixed.newDevice : fixed.knownDevice);
  field(Regular(device.registration) ? fixed.regular : fixed.alert);
  text += std::to_string(device.seenCount);
  text += ',';
  field(FieldText(device.firstSeenText));
  field(FieldText(device.lastAliveText));
  field(DeviceAddressText(device));
  const uint8_t* mac = device.mac;
  field(platform::Utf16ToCp932(FormatWindows(u"%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1],
                                             mac[2], mac[3], mac[4], mac[5])));
  field(FieldText(names.administratorName));
  field(FieldText(names.dnsName));
  field(OsShownText(FieldText(names.osText), device.type, device.subtype, device.role));
  text += CsvField(FieldText(names.netbiosName));
  text += "\r\n";
}

DevicesCsvSources SourcesOf(const Manager& manager) {
  return {manager.folders.settings.install, manager.folders.devs};
}

int ExportWrite(const ControlRecord& record, const DevicesCsvSources& sources, int switchId,
                const std::u16string& path, uint32_t* errOut) {
  std::string text;
  int result = DevicesCsvBuild(record, sources, switchId, text, errOut);
  if (result != 0) return result;
  result = RecordFileReplace(PathArg(path), text.data(), static_cast<uint32_t>(text.size()), false,
                             errOut);
  return result > 0 ? 0 : result;
}

}  // namespace

std::string CsvField(std::string_view text) {
  // Through UTF-16 and back, a pair that names no character becomes '?' as well.
  std::string value = platform::Utf16ToCp932(platform::Cp932ToUtf16(WholeCharacters(text)));
  if (!value.empty() &&
      (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@')) {
    value.insert(value.begin(), '\'');
  }
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void DevicesCsvText(const ControlRecord& record, std::span<const uint8_t> deviceList, int switchId,
                    const DeviceNamesReader& readNames, std::string& text) {
  const FixedTexts fixed;
  const size_t count = deviceList.size() / kDeviceListRecordBytes;
  for (size_t i = 0; i < count; ++i) {
    DeviceListRecord device;
    std::memcpy(&device, deviceList.data() + i * kDeviceListRecordBytes, sizeof device);
    if (switchId != kAllSwitches && device.switchNumber != switchId) continue;
    unsigned char mac[6];
    std::memcpy(mac, device.mac, sizeof mac);
    DeviceNameRecord names;
    readNames(mac, names);
    if (switchId == kAllSwitches) {
      const std::string hubName = SwitchName(record, device.switchNumber);
      AppendLine(text, fixed, device, names, &hubName);
    } else {
      AppendLine(text, fixed, device, names, nullptr);
    }
  }
}

int DevicesCsvBuild(const ControlRecord& record, const DevicesCsvSources& sources, int switchId,
                    std::string& text, uint32_t* errOut) {
  text.clear();
  std::vector<uint8_t> bytes;
  const int result = DeviceListRead(sources.installFolder, bytes, errOut);
  if (result != 0) return result;
  // The folder is reached once for the thousands of name files. A record that cannot be read
  // (the folder's too) is all zero: its four fields stay empty.
  uint32_t error = 0;
  DeviceNameFolder devs;
  devs.Open(PathArg(sources.devsFolder), &error);
  DevicesCsvText(
      record, bytes, switchId,
      [&devs, &error](const unsigned char(&mac)[6], DeviceNameRecord& names) {
        devs.Read(mac, names, &error);
      },
      text);
  return 0;
}

int ExportSwitchDevicesCsv(const Manager& manager, int switchId, const std::u16string& path,
                           uint32_t* errOut) {
  return ExportWrite(manager.record, SourcesOf(manager), switchId, path, errOut);
}

int ExportAllDevicesCsv(const Manager& manager, const std::u16string& path, uint32_t* errOut) {
  return ExportWrite(manager.record, SourcesOf(manager), kAllSwitches, path, errOut);
}

void DevicesCsvSaveCommand(Manager& manager, int switchId) {
  const SaveDialogRequest request{kSaveTitle, kSaveFilter, kSaveExtension, manager.exportFolder};
  std::u16string path;
  if (manager.ui.RunSaveDialog(request, path) != 1) return;
  const size_t slash = path.find_last_of(u'/');
  if (slash != std::u16string::npos) manager.exportFolder = path.substr(0, slash == 0 ? 1 : slash);
  // The devices of a site after some years take seconds to read and write out: the export runs
  // aside, queued behind any export still running, and a failure is told once it has ended.
  manager.csvExports.Push(
      [&manager, record = manager.record, sources = SourcesOf(manager), switchId, path] {
        uint32_t error = 0;
        const int result = ExportWrite(record, sources, switchId, path, &error);
        if (result == 0) return;
        manager.ui.Post([&manager, result, error, path] {
          char16_t text[kResStringMaxChars];
          FormatResString(text, kResStringMaxChars, kMsgExportFailed, result, error, path);
          manager.ui.MessageBox(MessageKind::kError, text);
        });
      });
}

}  // namespace kestrin
