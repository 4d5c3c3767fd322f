#pragma once
// The mails that follow a search, as the search hands them over: one seam, filled by the mail
// part of the engine (engine/report), which engine/search may not include. SearchWiringInstall()
// (engine/service/search_wiring.cpp) puts the mail functions here before the workers start;
// until then every entry does nothing. Each function starts its mail and returns; the mail
// settings decide whether a mail goes out at all.
//
// The search builds every argument while it still holds DataLock, so a mail never reads a table
// that the next user of the lock changes:
//   switchWarningMail   from Search_Thread, before it leaves DataLock, for every hub with a health
//                       or traffic alert whose mail is on
//   newAlertMail        from Network_Scanner after the search: the address texts of the hubs on
//                       which new alert devices were seen, ascending by switch number, ", " between
//   switchDownMail      from Network_Scanner: the address texts of the hubs that did not answer
//   deviceResourceMail  from Network_Scanner: once per device with host-resource alert bits (a
//                       copy of its entry taken under the lock)

#include <string_view>

#include "engine/core/device_table.h"
#include "engine/core/switch_entry.h"

namespace kestrin {

struct SearchMails {
  void (*switchWarningMail)(const SwitchEntry& hub);
  void (*newAlertMail)(std::string_view hubList);
  void (*switchDownMail)(std::string_view hubList);
  void (*deviceResourceMail)(const DeviceEntry& device);
};

extern SearchMails SearchMailTable;

// Every entry a function that does nothing.
SearchMails SearchMailDefaults();

}  // namespace kestrin
