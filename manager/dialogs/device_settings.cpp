#include "manager/dialogs/device_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include "common/lib_error.h"
#include "common/number_text.h"
#include "common/os_class.h"
#include "common/settings_files.h"
#include "common/sjis_text.h"
#include "common/stored_data.h"
#include "common/text_field.h"
#include "manager/dialogs/dialog_texts.h"
#include "manager/edit_text.h"
#include "manager/manager.h"
#include "manager/tables/view_tables.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr uint8_t kShareSecurityBit = 0x80;
constexpr uint8_t kDiskUnit1000 = 2;
constexpr uint8_t kDiskUnit1024 = 1;
constexpr int kMinInterval = 5;
constexpr int kMaxResourceInterval = 250;
constexpr int kMinByte127 = 15;
constexpr int kMaxByte127 = 250;

// A text of a block as the working copy keeps it: cut to its buffer.
std::string Cut(std::string text, size_t maxBytes) {
  text.resize(SjisTruncate(text, maxBytes));
  return text;
}

std::u16string Shown(std::string_view cp932) { return platform::Cp932ToUtf16(cp932); }

// A name typed into an edit, trimmed as names are, with room to see that it is too long.
std::string TypedName(const std::u16string& typed) {
  char buffer[256];
  const size_t length = GetTrimmedEditText(typed, buffer, sizeof buffer);
  return std::string(buffer, length);
}

// Reads the mail settings file into the working copy.
void MailSettingsLoad(DeviceSettingsForm& form) {
  auto bytes = std::make_unique<char[]>(kDeviceMailMaxFile);
  uint32_t got = 0;
  uint32_t error = 0;
  if (SettingsFileReadPrefix(PathArg(form.mailPath), bytes.get(), kDeviceMailMaxFile, &got,
                             &error) != kLibSuccess) {
    return;
  }
  DeviceMailWorkingRead(std::string_view(bytes.get(), got), form);
}

bool HasBit(uint8_t byte, uint8_t bit) { return (byte & bit) != 0; }

// Whether the engine's server monitor searches the device's services as the record stands: a
// server with extended search, its option scan on, and a service enabled with a port to try.
bool ServicesSearched(const DeviceNameRecord& r) {
  if (!HasBit(r.serverFlags, kServerRegistered) || !HasBit(r.serverFlags, kServerExtendedSearch) ||
      r.serverOptionScan == 0) {
    return false;
  }
  for (int i = 0; i < kDeviceServiceCount; ++i) {
    const DeviceService service = DeviceServiceOf(r, i);
    if (service.enabled && service.port != 0) return true;
  }
  return false;
}

// Copies the fields this dialog family owns from the working image into the record as stored
// now; every other byte stays as the engine left it.
void DeviceNameSettingsCopy(const DeviceNameRecord& from, DeviceNameRecord& to) {
  to.collectTerminalInfo = from.collectTerminalInfo;
  to.collectSoftware = from.collectSoftware;
  to.collectAntivirus = from.collectAntivirus;
  to.serverOptionScan = from.serverOptionScan;
  to.securityCheck = static_cast<uint8_t>((to.securityCheck & ~kShareSecurityBit) |
                                          (from.securityCheck & kShareSecurityBit));
  to.serverFlags = from.serverFlags;
  to.hostResourceFlags = from.hostResourceFlags;
  to.dialogByte12 = from.dialogByte12;
  to.serviceSearch = from.serviceSearch;
  to.mailOnScanFailure = from.mailOnScanFailure;
  to.mailOnResource = from.mailOnResource;
  to.probeFtp = from.probeFtp;
  to.probeTelnet = from.probeTelnet;
  to.probeSmtp = from.probeSmtp;
  to.probePop3 = from.probePop3;
  to.probeHttp = from.probeHttp;
  std::memcpy(to.probeUser, from.probeUser, sizeof to.probeUser);
  to.portFtp = from.portFtp;
  to.portTelnet = from.portTelnet;
  to.portSmtp = from.portSmtp;
  to.portPop3 = from.portPop3;
  to.portHttp = from.portHttp;
  std::memcpy(to.portUser, from.portUser, sizeof to.portUser);
  to.warnCpuPercent = from.warnCpuPercent;
  to.warnMemoryPercent = from.warnMemoryPercent;
  to.warnStoragePercent = from.warnStoragePercent;
  to.warnFifth = from.warnFifth;
  to.warnProcesses = from.warnProcesses;
  to.diskSizeUnit = from.diskSizeUnit;
  to.serverScanMinutes = from.serverScanMinutes;
  to.resourceScanMinutes = from.resourceScanMinutes;
  to.byte127 = from.byte127;
  std::memcpy(to.readCommunity, from.readCommunity, sizeof to.readCommunity);
  std::memcpy(to.writeCommunity, from.writeCommunity, sizeof to.writeCommunity);
  std::memcpy(to.administratorName, from.administratorName, sizeof to.administratorName);
}

}  // namespace

void DeviceMailWorkingRead(std::string_view bytes, DeviceSettingsForm& form) {
  if (bytes.size() < kDeviceMailHeaderSize) return;
  DeviceMailHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.totalLength > 0) {
    const std::string_view text = bytes.substr(kDeviceMailHeaderSize);
    const size_t length1 = std::min<size_t>(header.block1Length, text.size());
    const size_t length2 = std::min<size_t>(header.block2Length, text.size() - length1);
    const std::string_view parts[2] = {text.substr(0, length1), text.substr(length1, length2)};
    for (int i = 0; i < 2; ++i) {
      MailBlock block = MailBlockParse(parts[i]);
      form.blocks[i].cc = Cut(block.cc, kMailCopyMaxBytes);
      form.blocks[i].bcc = Cut(block.bcc, kMailCopyMaxBytes);
      form.blocks[i].title = Cut(block.title, kMailTitleBufferBytes);
      form.blocks[i].body = Cut(block.body, kMailBodyBufferBytes);
    }
  }
  header.totalLength = 0;
  header.block1Length = 0;
  header.block2Length = 0;
  form.header = header;
}

std::string MailFieldText(const std::u16string& typed, size_t maxBytes) {
  std::string bytes = Cut(platform::Utf16ToCp932(typed), maxBytes);
  // A text is stored between two marks, so besides the marks inside it, a start that would end
  // the mark before it ("9,$") and an end that would begin the mark after it ("$1,") would read
  // back as marks. Taking one out can join the bytes around it into another: repeat until none
  // is left.
  auto isDigit = [](char c) { return (c >= '1' && c <= '4') || c == '9'; };
  for (bool removed = true; removed;) {
    removed = false;
    for (const char* mark : {"$1,$", "$2,$", "$3,$", "$4,$", "$9,$"}) {
      const size_t at = bytes.find(mark);
      if (at == std::string::npos) continue;
      bytes.erase(at, 4);
      removed = true;
    }
    if (bytes.size() >= 3 && isDigit(bytes[0]) && bytes[1] == ',' && bytes[2] == '$') {
      bytes.erase(0, 3);
      removed = true;
    }
    const size_t n = bytes.size();
    if (n >= 3 && bytes[n - 3] == '$' && isDigit(bytes[n - 2]) && bytes[n - 1] == ',') {
      bytes.erase(n - 3);
      removed = true;
    }
  }
  return bytes;
}

bool DeviceSettingsOpen(const Manager& manager, uint32_t deviceKey, DeviceSettingsForm& form,
                        DialogValues& values) {
  const LinkedDeviceRow* device = LinkedDeviceChosen(manager, deviceKey);
  if (device == nullptr) return false;

  form = DeviceSettingsForm{};
  form.deviceKey = deviceKey;
  std::memcpy(form.mac, device->mac, sizeof form.mac);
  form.isHost = device->osType != kOsPrinter && device->osType != kOsNetworkHardware &&
                device->osType != kOsUps;
  const ControlRecord& site = manager.record;
  form.snmpScanOff = site.snmpScan == kOptionOff;
  form.systemInfoOff = site.collectSystemInfo == kOptionOff;
  form.softwareOff = site.collectSoftware == kOptionOff;
  const PathArg devs(manager.folders.devs);
  form.namePath = SettingsFilePath(devs, DeviceFileName(form.mac, kDeviceNameSuffix));
  form.mailPath = SettingsFilePath(devs, DeviceFileName(form.mac, kDeviceMailSuffix));

  MailSettingsLoad(form);
  DeviceMailHeader& header = form.header;
  header.deviceId = deviceKey;
  std::memcpy(header.mac, device->mac, sizeof header.mac);
  char address[16];
  std::snprintf(address, sizeof address, "%d.%d.%d.%d", device->octets[0], device->octets[1],
                device->octets[2], device->octets[3]);
  SetFieldText(header.addressText, address);

  uint32_t error = 0;
  DeviceNameRead(PathArg(form.namePath), form.image, &error);
  DeviceNameRecord& image = form.image;
  if (image.resourceScanMinutes < kMinInterval ||
      image.resourceScanMinutes > kMaxResourceInterval) {
    image.resourceScanMinutes = kMinInterval;
  }
  if (image.byte127 < kMinByte127 || image.byte127 > kMaxByte127) image.byte127 = kMinByte127;
  form.openedServerFlags = image.serverFlags;

  values.texts[kDevHostName] = Shown(device->texts[kTextDnsName]);
  values.texts[kDevComputerName] = Shown(device->texts[kTextNetbiosName]);
  values.texts[kDevAddress] = Shown(address);
  values.texts[kDevAdministrator] = Shown(FieldText(image.administratorName));
  values.texts[kDevReadCommunity] = Shown(FieldText(image.readCommunity));
  values.texts[kDevWriteCommunity] = Shown(FieldText(image.writeCommunity));
  for (int id : {kDevAdministrator, kDevReadCommunity, kDevWriteCommunity}) {
    form.opened.texts[id] = values.texts[id];
  }
  values.checks[kDevTerminalInfo] = image.collectTerminalInfo != 0;
  values.checks[kDevSoftware] = image.collectSoftware != 0;
  values.checks[kDevAntivirus] = image.collectAntivirus != 0;
  values.checks[kDevHostResources] = HasBit(image.hostResourceFlags, kResourceCollect);
  values.checks[kDevShareSecurity] = HasBit(image.securityCheck, kShareSecurityBit);
  values.checks[kDevServer] = HasBit(image.serverFlags, kServerRegistered);
  values.checks[kDevServerSearch] = HasBit(image.serverFlags, kServerExtendedSearch);
  values.choices[kDevDiskUnit] = image.diskSizeUnit == kDiskUnit1000 ? 0 : 1;
  values.texts[kDevScanInterval] = Shown(std::to_string(image.resourceScanMinutes));
  form.opened.texts[kDevScanInterval] = values.texts[kDevScanInterval];
  // Without the site's SNMP scan no host resources can be collected.
  if (form.snmpScanOff) values.checks[kDevHostResources] = false;
  return true;
}

ControlStates DeviceSettingsStates(const DeviceSettingsForm& form, const DialogValues& values) {
  ControlStates states;
  states.lists[kDevDiskUnit] = {u"1000KB", u"1024KB"};
  const bool host = form.isHost;
  const bool terminal = values.Checked(kDevTerminalInfo);
  const bool resources = values.Checked(kDevHostResources);
  const bool server = values.Checked(kDevServer);
  const bool serverSearch = values.Checked(kDevServerSearch);
  SetEnabled(states, {kDevTerminalInfo, kDevShareSecurity}, false);
  SetEnabled(states, {kDevSoftware, kDevAntivirus},
             host && terminal && !form.systemInfoOff && !form.softwareOff);
  SetEnabled(states, {kDevHostResources, kDevResourceGroup}, host && !form.snmpScanOff);
  SetEnabled(states,
             {kDevResourceSettings, kDevDiskUnitLabel, kDevIntervalLabel, kDevDiskUnit,
              kDevScanInterval, kDevScanIntervalUpDown},
             host && resources && !form.snmpScanOff);
  SetEnabled(states, {kDevServer}, host);
  SetEnabled(states, {kDevServerSearch}, host && server);
  SetEnabled(states, {kDevServerSettings}, host && server && serverSearch);
  return states;
}

void DeviceSettingsBoxClicked(DeviceSettingsForm& form, DialogValues& values, int control) {
  if (control == kDevHostResources) {
    form.image.hostResourceFlags = values.Checked(kDevHostResources) ? 1 : 0;
  } else if (control == kDevServer && !values.Checked(kDevServer)) {
    values.checks[kDevServerSearch] = false;
  }
}

std::optional<DialogRefusal> DeviceSettingsApply(DeviceSettingsForm& form,
                                                 const DialogValues& values) {
  // Every text is checked before anything changes.
  const std::string administrator = TypedName(values.Text(kDevAdministrator));
  const std::string readCommunity = TypedName(values.Text(kDevReadCommunity));
  const std::string writeCommunity = TypedName(values.Text(kDevWriteCommunity));
  auto refuse = [&](uint32_t message, size_t limit, int control) {
    DialogRefusal refusal;
    refusal.kind = MessageKind::kWarning;
    refusal.text = LimitMessage(message, static_cast<int>(limit));
    refusal.control = control;
    refusal.restore = form.opened.Text(control);
    return refusal;
  };
  if (administrator.size() > kAdministratorMaxBytes) {
    return refuse(kMsgAdminNameTooLong, kAdministratorMaxBytes, kDevAdministrator);
  }
  if (readCommunity.size() > kDeviceCommunityMaxBytes) {
    return refuse(kMsgCommunityTooLong, kDeviceCommunityMaxBytes, kDevReadCommunity);
  }
  if (writeCommunity.size() > kDeviceCommunityMaxBytes) {
    return refuse(kMsgCommunityTooLong, kDeviceCommunityMaxBytes, kDevWriteCommunity);
  }
  // The resource-scan interval of a device whose host resources are collected is taken as typed,
  // or refused with its range; a greyed field keeps what it showed.
  int interval = ParseDecimalW(values.Text(kDevScanInterval).c_str(), 3);
  if (values.Checked(kDevHostResources)) {
    interval = IntervalTyped(values.Text(kDevScanInterval), kMinInterval, kMaxResourceInterval);
    if (interval < 0) {
      return IntervalRefusal(kDevScanInterval, kMinInterval, kMaxResourceInterval,
                             form.opened.Text(kDevScanInterval));
    }
  }

  // The mail settings, from the working copy as the dialogs left it.
  DeviceNameRecord& image = form.image;
  const uint8_t scanOn = image.serverOptionScan;
  const uint8_t resourceFlags = image.hostResourceFlags;
  const uint8_t mailOnFailure = image.mailOnScanFailure;
  const uint8_t mailOnResource = image.mailOnResource;
  const bool wasServer = HasBit(form.openedServerFlags, kServerRegistered);
  const bool hadServerSearch = HasBit(form.openedServerFlags, kServerExtendedSearch);
  const bool serverSearch = values.Checked(kDevServerSearch);
  const bool resources = values.Checked(kDevHostResources);

  image.collectTerminalInfo = values.Checked(kDevTerminalInfo) ? 1 : 0;
  image.collectSoftware = values.Checked(kDevSoftware) ? 1 : 0;
  image.collectAntivirus = values.Checked(kDevAntivirus) ? 1 : 0;
  image.securityCheck = static_cast<uint8_t>((image.securityCheck & ~kShareSecurityBit) |
                                             (values.Checked(kDevShareSecurity) ? 0x80 : 0));
  image.serverFlags = 0;
  if (values.Checked(kDevServer)) {
    image.serverFlags = kServerRegistered | (serverSearch ? kServerExtendedSearch : 0);
  }
  image.hostResourceFlags = resources ? resourceFlags : 0;
  image.dialogByte12 = 0;
  image.serverOptionScan = 0;
  image.mailOnScanFailure = 0;
  image.mailOnResource = 0;
  SetFieldText(image.administratorName, administrator);
  SetFieldText(image.readCommunity, readCommunity);
  SetFieldText(image.writeCommunity, writeCommunity);

  DeviceMailSettings settings{};
  settings.header = form.header;
  settings.header.present = 0;
  const bool keepMail = (serverSearch || resources) && (resources || scanOn != 0);
  if (keepMail) {
    settings.header.present = 1;
    if (scanOn != 0) {
      image.serverOptionScan = 1;
      if (mailOnFailure != 0) {
        image.mailOnScanFailure = 1;
        if (wasServer) {
          settings.hasBlock[0] = true;
          settings.blocks[0] = form.blocks[0];
        }
      }
    }
    if (resources && mailOnResource != 0) {
      image.mailOnResource = 1;
      if (hadServerSearch) {
        settings.hasBlock[1] = true;
        settings.blocks[1] = form.blocks[1];
      }
    }
    std::string bytes;
    if (DeviceMailSettingsEncode(settings, bytes) != kLibSuccess) {
      // Every text was cut to its buffer, so only the whole can pass the file's size.
      image.serverOptionScan = scanOn;
      image.hostResourceFlags = resourceFlags;
      image.mailOnScanFailure = mailOnFailure;
      image.mailOnResource = mailOnResource;
      DialogRefusal refusal;
      refusal.kind = MessageKind::kWarning;
      refusal.text = kTextMailSettingsTooLarge;
      refusal.control = kDevServerSettings;
      refusal.restoreText = false;
      return refusal;
    }
  }

  // The device detail lists the services' states only for a device whose services are searched.
  image.serviceSearch = ServicesSearched(image) ? 1 : 0;

  image.resourceScanMinutes = static_cast<uint8_t>(
      interval >= kMinInterval && interval <= kMaxResourceInterval ? interval : kMinInterval);
  image.diskSizeUnit = values.Choice(kDevDiskUnit) == 0 ? kDiskUnit1000 : kDiskUnit1024;

  // A file that cannot be written or deleted keeps the dialog open with the reason.
  uint32_t error = 0;
  const int mailResult = keepMail
                             ? DeviceMailSettingsWrite(PathArg(form.mailPath), settings, &error)
                             : SettingsFileDeleteResult(PathArg(form.mailPath), &error);
  if (mailResult != 0) return FileWriteRefused(mailResult, error, form.mailPath, 0);
  const int nameResult = DeviceNameUpdate(
      PathArg(form.namePath), kDeviceNameCreateMissing,
      [&image](DeviceNameRecord& stored, bool) {
        DeviceNameSettingsCopy(image, stored);
        return true;
      },
      &error);
  // 1: the record already held these settings.
  if (nameResult < 0) return FileWriteRefused(nameResult, error, form.namePath, 0);
  return std::nullopt;
}

void MailTextOpen(const DeviceSettingsForm& form, int block, DialogValues& values) {
  const MailBlock& texts = form.blocks[block];
  values.texts[kMailTitle] = Shown(texts.title);
  std::u16string body = Shown(texts.body);
  for (size_t at = body.find(u"\r\n"); at != std::u16string::npos; at = body.find(u"\r\n", at)) {
    body.erase(at, 1);
  }
  values.texts[kMailBody] = body;
}

void MailTextApply(DeviceSettingsForm& form, int block, const DialogValues& values) {
  MailBlock& texts = form.blocks[block];
  texts.title = MailFieldText(values.Text(kMailTitle), kMailTitleMaxBytes);
  // Lines of a mail body end in CR LF.
  std::u16string typed;
  for (char16_t c : values.Text(kMailBody)) {
    if (c == u'\r') continue;
    if (c == u'\n') typed += u'\r';
    typed += c;
  }
  texts.body = MailFieldText(typed, kMailBodyMaxBytes);
}

}  // namespace kestrin
