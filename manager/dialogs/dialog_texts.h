#pragma once
// The string-table ids of the messages that the registration and settings dialogs show
// (resources/strings/manager.tsv). Messages that more than one dialog shows are defined here
// once; a dialog's own messages may stay beside its core. All of them are "Warning-Message"
// boxes.

#include <cstdint>
#include <string>

namespace kestrin {

enum DialogStringId : uint32_t {
  kMsgCommunityTooLong = 2054,    // an SNMP community over %d bytes
  kMsgGroupFull = 2068,           // the chosen group holds ten hubs
  kMsgSwitchNameEmpty = 2069,     // no hub name typed
  kMsgSwitchNameTooLong = 2070,   // a hub name over %d bytes
  kMsgSwitchNameTaken = 2071,     // another hub of the group has that name
  kMsgAddressInvalid = 2072,      // an unusable hub address
  kMsgBroadcastAddress = 2073,    // a network or broadcast address where a host is meant
  kMsgEmptyFileChosen = 2078,     // an empty file chosen as the white list
  kMsgMailSettingTooLong = 2056,  // a mail server, account or password over %d bytes
  kMsgMailAddressTooLong = 2057,  // a mail address over %d bytes
  kMsgAdminNameTooLong = 2079,    // an administrator name over %d bytes
  kMsgMaskInvalid = 2084,         // an unusable address mask
  kMsgSearchRangeTooWide = 2085,  // a virtual hub's range holds too many addresses
  kMsgWhiteListPathUnfit = 2155,  // a white-list path over %d bytes or outside code page 932
  kMsgIntervalOutOfRange = 2170,  // a scan interval outside %d..%d minutes
};

// The message of `id` with its one "%d" filled by `limit`.
std::u16string LimitMessage(uint32_t id, int limit);

}  // namespace kestrin
