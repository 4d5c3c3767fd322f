#pragma once
// The server scan dialog's core: which services the engine's server monitor probes on a device,
// on which ports and how often, and the mail on a failed probe (block 1 of the device's mail
// settings). It works on the device settings dialog's working copy (manager/dialogs/
// device_settings.h).

#include <optional>

#include "manager/dialogs/device_settings.h"

namespace kestrin {

enum ServerScanControl : int {
  kScanOn = 1101,
  kScanFtp = 1102,        // the eight service boxes 1102..1109: FTP, TELNET, SMTP, POP3, HTTP,
                          // USER1, USER2, USER3
  kScanPortFirst = 1111,  // their port edits 1111..1118
  kScanInterval = 1120,
  kScanIntervalUpDown = 1121,
  kScanMail = 1122,
  kScanCustomMail = 1123,
  kScanSender = 1124,
  kScanRecipient = 1125,
  kScanCc = 1126,
  kScanBcc = 1127,
  kScanMailText = 1128,       // button: the mail text dialog for block 1
  kScanPortLabelFirst = 562,  // the port labels 562..569
  kScanIntervalLabel = 571,
  kScanIntervalUnit = 572,
};
inline constexpr int kScanServices = 8;
inline constexpr int kScanPortLimit = 5;
inline constexpr int kScanIntervalLimit = 3;
inline constexpr int kMailAddressLimit = 48;
inline constexpr int kMailCopyLimit = 2048;
inline constexpr size_t kMailAddressMaxBytes = 46;
inline constexpr size_t kMailCopyStoredBytes = 2046;

void ServerScanOpen(DeviceSettingsForm& form, DialogValues& values);
ControlStates ServerScanStates(const DialogValues& values);
// The OK button: checks the addresses, then stores everything into the working copy.
std::optional<DialogRefusal> ServerScanApply(DeviceSettingsForm& form, const DialogValues& values);

// Shared with the resource warning dialog: the sender and recipient of a block, checked against
// 46 bytes; a refused field gets back the address stored in the working copy.
std::optional<DialogRefusal> MailAddressesCheck(const DialogValues& values, int senderId,
                                                int recipientId, std::string_view storedSender,
                                                std::string_view storedRecipient);
// A typed address as stored: trimmed as names are.
std::string MailAddressText(const std::u16string& typed);

}  // namespace kestrin
