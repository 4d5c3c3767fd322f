#include "manager/dialogs/admin_list.h"

#include <cstdio>
#include <cstring>

#include "common/control_record.h"
#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/lib_error.h"
#include "common/res_string.h"
#include "common/settings_files.h"
#include "common/sjis_text.h"
#include "common/stored_data.h"
#include "common/text_field.h"
#include "manager/dialogs/dialog_texts.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/views/file_bytes.h"
#include "manager/views/linked_device_view.h"
#include "manager/views/name_lookups.h"
#include "platform/codepage.h"

namespace kestrin {

const AdminColumn kAdminColumnTitles[kAdminColumns] = {
    {u"管理者名", 160},   {u"所属グループ名", 140}, {u"スイッチングハブ名", 140},
    {u"IPアドレス", 110}, {u"MACアドレス", 130},    {u"ネットワークホスト名", 230},
};

namespace {

// Which records of device_list.all the list takes.
struct AdminFilter {
  bool bySwitch = false;  // mode 0: the devices of one hub
  int32_t switchId = 0;   // the hub (mode 0), or the hub of the search (0: every hub)
  uint32_t scanId = 0;    // the search (history modes)

  bool Takes(const DeviceListRecord& device) const {
    if (bySwitch) return device.switchNumber == switchId;
    if (device.registeredAt != scanId) return false;
    return switchId == 0 || device.switchNumber == switchId;
  }
};

std::u16string NameDevPath(const Manager& manager, const uint8_t (&mac)[6]) {
  return manager.folders.devs + u"/" +
         platform::Utf8ToUtf16(DeviceFileName(mac, kDeviceNameSuffix));
}

std::u16string Text(std::string_view cp932) { return platform::Cp932ToUtf16(cp932); }

// The group's name and the name of the hub in that group, in the live record; each is "-----"
// when it is gone, so a deleted hub still shows the group it was in.
void GroupAndSwitchNames(const ControlRecord& record, uint16_t groupId, uint16_t switchId,
                         std::u16string& group, std::u16string& hub) {
  group = hub = Text(kNoName);
  const int groups = GroupsInUse(record);
  for (int g = 0; g < groups; ++g) {
    const GroupRecord& entry = record.groups[g];
    if (entry.groupId != groupId) continue;
    group = Text(FieldText(entry.name));
    const int count = SwitchesInUse(entry);
    for (int s = 0; s < count; ++s) {
      if (entry.switches[s].switchId != switchId) continue;
      hub = Text(FieldText(entry.switches[s].name));
      return;
    }
    return;
  }
}

std::u16string MacText(const uint8_t (&mac)[6]) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return std::u16string(text, text + 17);
}

}  // namespace

AdminList AdminListOpen(const Manager& manager, const DialogParams& params) {
  AdminList list;
  AdminFilter filter;
  if (params.first == 0) {
    list.editable = true;
    filter.bySwitch = true;
    filter.switchId = manager.view.selectedSwitchId;
  } else if (params.first == kAdminScanSwitchMode) {
    list.title = u"検索履歴 - スイッチングハブ別新規デバイス";
    filter.switchId = params.second;
    filter.scanId = static_cast<uint32_t>(params.third);
  } else {
    list.title = u"検索履歴 - 全新規デバイス";
    filter.scanId = static_cast<uint32_t>(params.first);
  }

  std::vector<uint8_t> bytes;
  const std::u16string listPath =
      SettingsFilePath(PathArg(manager.folders.settings.install), kDeviceListFileName);
  if (ViewFileRead(listPath, kDeviceListMaxBytes, bytes) != 0) return list;
  list.canSave = list.editable;
  const size_t count = bytes.size() / kDeviceListRecordBytes;
  uint32_t error = 0;
  // The folder is reached once for the name files of the hub's many devices.
  DeviceNameFolder devs;
  devs.Open(PathArg(manager.folders.devs), &error);
  DeviceListRecord device;
  DeviceNameRecord names;
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&device, bytes.data() + i * kDeviceListRecordBytes, sizeof device);
    if (!filter.Takes(device)) continue;
    AdminListRow row;
    std::memcpy(row.mac, device.mac, sizeof row.mac);
    // A record cut short cannot be read: the device is left out, as one without a record.
    if (devs.Read(row.mac, names, &error, DeviceNameShort::kFail) != 0 ||
        names.serverInfoState == 0) {
      continue;
    }
    row.groupId = device.groupId;
    row.switchId = device.switchNumber;
    row.deviceId = device.deviceId;
    // A name that the record holds beyond the field's limit is listed as far as it may go.
    const std::string_view name = FieldText(names.administratorName);
    row.name = std::string(name.substr(0, SjisTruncate(name, kMaxNameBytes)));
    row.texts[0] = Text(row.name);
    GroupAndSwitchNames(manager.record, row.groupId, row.switchId, row.texts[1], row.texts[2]);
    row.texts[3] = Text(DeviceAddressText(device));
    row.texts[4] = MacText(row.mac);
    const std::string_view dns = FieldText(names.dnsName);
    row.texts[5] = dns.empty() ? Text(kNoName) : Text(dns);
    list.rows.push_back(std::move(row));
  }
  return list;
}

bool AdminNameAccept(std::u16string_view typed, DialogRefusal& refusal) {
  if (platform::Utf16ToCp932(typed).size() <= kMaxNameBytes) return true;
  refusal = DialogRefusal{};
  refusal.text = LimitMessage(kMsgAdminNameTooLong, static_cast<int>(kMaxNameBytes));
  refusal.control = kAdminListView;
  refusal.restoreText = false;
  return false;
}

int AdminListSave(const Manager& manager, const AdminList& list,
                  const std::vector<std::u16string>& texts, DialogRefusal& failure) {
  int result = kDialogCancelled;
  failure = DialogRefusal{};
  for (size_t i = 0; i < list.rows.size() && i < texts.size(); ++i) {
    const AdminListRow& row = list.rows[i];
    std::string name = platform::Utf16ToCp932(texts[i]);
    name.resize(SjisTruncate(name, kMaxNameBytes));
    const bool changed =
        name.size() != row.name.size() ||
        (!name.empty() && SjisCompareNoCase(name.c_str(), row.name.c_str(), name.size()) != 0);
    if (!changed) continue;
    result = kDialogOk;
    if (row.deviceId == 0) continue;
    const std::u16string path = NameDevPath(manager, row.mac);
    uint32_t error = 0;
    const int written = DeviceNameUpdate(
        PathArg(path), kDeviceNameSkipMissing,
        [&name](DeviceNameRecord& record, bool) {
          return SetFieldText(record.administratorName, name);
        },
        &error);
    // A record that is gone is left alone; one that could not be rewritten is told.
    if (written < 0 && written != kLibOpenFileNotFound && failure.text.empty()) {
      char16_t text[kResStringMaxChars];
      const size_t length =
          FormatResString(text, kResStringMaxChars, kMsgExportFailed, written, error, path);
      failure.kind = MessageKind::kError;
      failure.text.assign(text, length);
      failure.control = kAdminListView;
      failure.restoreText = false;
    }
  }
  return result;
}

}  // namespace kestrin
