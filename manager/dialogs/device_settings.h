#pragma once
// The device settings dialog's core: for one device of the linked-device view, its administrator,
// its SNMP communities, what the engine collects from it and, for servers and hosts, the service
// probes, the resource warning levels and the notification mails of its monitor. The settings
// live in the device's "<MAC>.name.dev" (the manager's fields of common/device_name_record.h) and
// in its "<MAC>.mail.srv" (common/mail_settings.h), which the engine's stored-list merge and
// server monitors read.
//
// The dialog and the three it opens (server scan, resource warnings, mail text) share one working
// copy, DeviceSettingsForm: nothing reaches a file until the device dialog is confirmed. On
// confirmation the name record is reread and only the manager's fields are changed in it, so that
// whatever the engine wrote meanwhile survives.

#include <optional>
#include <string>
#include <string_view>

#include "common/control_record.h"
#include "common/device_name_record.h"
#include "common/mail_settings.h"
#include "common/mail_template.h"
#include "manager/dialogs/dialog_form.h"

namespace kestrin {

struct Manager;

enum DeviceSettingsControl : int {
  kDevAdministrator = 1101,
  kDevReadCommunity = 1102,
  kDevWriteCommunity = 1103,
  kDevTerminalInfo = 1104,
  kDevSoftware = 1105,
  kDevAntivirus = 1106,
  kDevHostResources = 1107,
  kDevResourceSettings = 1108,  // button: the resource warning dialog
  kDevDiskUnit = 1109,          // list: "1000KB", "1024KB"
  kDevScanInterval = 1110,      // edit with its up-down 1111, 5..250 minutes
  kDevScanIntervalUpDown = 1111,
  kDevShareSecurity = 1112,
  kDevServer = 1113,
  kDevServerSearch = 1114,
  kDevServerSettings = 1115,  // button: the server scan dialog
  kDevHostName = 564,         // statics
  kDevComputerName = 565,
  kDevAddress = 566,
  kDevResourceGroup = 570,  // labels
  kDevDiskUnitLabel = 571,
  kDevIntervalLabel = 572,
};

inline constexpr size_t kAdministratorMaxBytes = 38;
inline constexpr size_t kDeviceCommunityMaxBytes = 22;
// What the working copy keeps of each text of a mail block, in bytes.
inline constexpr size_t kMailCopyMaxBytes = 2047;
inline constexpr size_t kMailTitleBufferBytes = 127;
inline constexpr size_t kMailBodyBufferBytes = 2047;
// What the mail text dialog stores: kMailTitleMaxBytes and kMailBodyMaxBytes, the notification
// mail templates' limits (common/mail_template.h).

// Refuses a confirmation whose mail texts together pass what a mail settings file holds.
inline constexpr char16_t kTextMailSettingsTooLarge[] =
    u"メール設定の合計が大きすぎます。CC、BCC またはメール本文を短くして下さい。";

// The working copy of the four dialogs.
struct DeviceSettingsForm {
  uint32_t deviceKey = 0;
  uint8_t mac[6] = {};
  bool isHost = true;
  bool snmpScanOff = false;
  bool systemInfoOff = false;
  bool softwareOff = false;
  std::u16string namePath;  // "<MAC>.name.dev"
  std::u16string mailPath;  // "<MAC>.mail.srv"
  DeviceNameRecord image{};
  DeviceMailHeader header{};
  MailBlock blocks[2];            // block 1 server-scan failure, block 2 exceeded resources
  uint8_t openedServerFlags = 0;  // name record byte 10 when the dialog opened
  DialogValues opened;            // the texts shown on opening, which a refused field gets back
};

// Opens the dialog for the device of the linked-device view with this key: reads both files and
// fills the controls. False when the view has no such device.
bool DeviceSettingsOpen(const Manager& manager, uint32_t deviceKey, DeviceSettingsForm& form,
                        DialogValues& values);

// What the boxes, the device's class and the site's search conditions leave enabled.
ControlStates DeviceSettingsStates(const DeviceSettingsForm& form, const DialogValues& values);

// The host-resource box was clicked: the resource flags start over from it. The server box was
// unchecked: so is the extended search box.
void DeviceSettingsBoxClicked(DeviceSettingsForm& form, DialogValues& values, int control);

// The OK button: checks the texts, then writes or deletes the mail settings and writes the name
// record. A refused text writes nothing; a file that cannot be written or deleted is refused too,
// after what was written before it.
std::optional<DialogRefusal> DeviceSettingsApply(DeviceSettingsForm& form,
                                                 const DialogValues& values);

// The mail text dialog (block 0 or 1): an edit for the title and one for the body.
enum MailTextControl : int {
  kMailTitle = 1131,
  kMailBody = 1132,
};
inline constexpr int kMailTitleLimit = 256;
inline constexpr int kMailBodyLimit = 4096;
void MailTextOpen(const DeviceSettingsForm& form, int block, DialogValues& values);
void MailTextApply(DeviceSettingsForm& form, int block, const DialogValues& values);

// Takes a mail settings file's bytes (any writer of the Devs folder may have left them) into the
// working copy as far as they go: a block whose length reaches past the bytes is cut to them,
// and every text to its buffer; the header's lengths start at 0.
void DeviceMailWorkingRead(std::string_view bytes, DeviceSettingsForm& form);

// Shared by the dialogs of this family: a typed text as Shift_JIS of at most `maxBytes` bytes,
// without the marks of a mail block, which the file cannot hold inside a text.
std::string MailFieldText(const std::u16string& typed, size_t maxBytes);

}  // namespace kestrin
