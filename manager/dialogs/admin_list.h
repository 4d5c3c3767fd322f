#pragma once
// The administrator list's core: the devices of a hub, or the new devices of a past search, each
// with the name of its administrator, its group and hub, address, MAC and DNS name. Opened for
// the hub selected in the hub list, the administrator names can be edited in place and saved into
// each device's .name.dev record; opened from the search history the list is read-only.

#include <cstdint>
#include <string>
#include <vector>

#include "manager/dialogs/dialog_form.h"
#include "manager/manager_ui.h"

namespace kestrin {

struct Manager;

inline constexpr int kAdminListView = 1101;
inline constexpr int kAdminSaveButton = 1102;
inline constexpr int kAdminBackButton = 1103;
// The first parameter that opens the new devices of one hub in one search (the scan detail).
inline constexpr int32_t kAdminScanSwitchMode = 0x10000;
// An administrator name is edited with at most this many characters and stored with at most
// kMaxNameBytes bytes.
inline constexpr int kAdminNameEditLimit = 56;

// The columns, in order: administrator, group, hub, IP address, MAC address, DNS name.
inline constexpr int kAdminColumns = 6;
struct AdminColumn {
  const char16_t* title;
  int width;  // pixels
};
extern const AdminColumn kAdminColumnTitles[kAdminColumns];

struct AdminListRow {
  uint8_t mac[6] = {};
  uint16_t groupId = 0;
  uint16_t switchId = 0;
  uint32_t deviceId = 0;
  std::string name;  // the administrator name as listed, code page 932
  std::u16string texts[kAdminColumns];
};

struct AdminList {
  bool editable = false;  // mode 0: names can be edited and saved
  bool canSave = false;   // the save button is enabled
  std::u16string title;   // the dialog's title; "" keeps "管理者情報の登録"
  std::vector<AdminListRow> rows;
};

// Builds the list for the dialog's parameters (manager/manager_ui.h, kDeviceAdmins): the devices
// of device_list.all (in file order) that the mode selects and whose .name.dev record says they
// are listed. Without device_list.all the list is empty and cannot be saved.
AdminList AdminListOpen(const Manager& manager, const DialogParams& params);

// An edited name: true when it may stand (at most kMaxNameBytes bytes of code page 932);
// otherwise `refusal` holds the message and the item keeps its text.
bool AdminNameAccept(std::u16string_view typed, DialogRefusal& refusal);

// Saves the names the list shows now (`texts`, one per row) where they differ from the names
// listed (a change of ASCII letter case alone is none). Returns kDialogOk when any name changed,
// else kDialogCancelled; a .name.dev record that could not be written is reported in `failure`
// (kind kError; empty when none failed).
int AdminListSave(const Manager& manager, const AdminList& list,
                  const std::vector<std::u16string>& texts, DialogRefusal& failure);

}  // namespace kestrin
