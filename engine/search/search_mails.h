#pragma once
// The mails that follow a search, as the search hands them over: one table, which holds the
// engine's mail routines (engine/report/notify_mail.h) from the start; a test that wants the
// mails recorded puts its own functions here and puts SearchMailDefaults() back after. Each
// function starts its mail and returns; the mail settings decide whether a mail goes out at all.
//
// The search builds every argument while it still holds DataLock, so a mail never reads a table
// that the next user of the lock changes:
//   switchWarningMail   from Search_Thread, before it leaves DataLock, for every hub with a health
//                       or traffic alert whose mail is on
//   newAlertMail        from Network_Scanner at the search's end, before its end notice
//                       (engine/search/new_alert_delivery.h): the count of new alert devices and
//                       the address texts of the hubs on which they were seen, ascending by switch
//                       number, ", " between
//   switchDownMail      from Network_Scanner: the address texts of the hubs that did not answer
//   deviceResourceMail  from Network_Scanner: once per device with host-resource alert bits (a
//                       copy of its entry taken under the lock)

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/device_table.h"
#include "engine/core/switch_entry.h"
#include "engine/report/notify_mail.h"

namespace kestrin {

struct SearchMails {
  void (*switchWarningMail)(const SwitchEntry& hub);
  // Says what became of the mail, and gives the mailer's process to follow (none: a recorder's,
  // taken as sent).
  MailSendResult (*newAlertMail)(const NewAlertMailFacts& facts, pid_t* mailer);
  void (*switchDownMail)(std::string_view hubList);
  void (*deviceResourceMail)(const DeviceEntry& device);
};

extern SearchMails SearchMailTable;

// The engine's mail routines.
SearchMails SearchMailDefaults();

// A hub on which new alert devices were seen.
struct NewAlertHub {
  uint32_t switchNumber;
  std::string addressText;
};

// What the mails after a search need, taken from the tables before the search leaves DataLock.
// Each part is empty when its mail is not to be sent (nothing to tell, or the setting is off).
struct PostSearchMails {
  bool newAlertNotice = false;               // the settings ask for the new-alert mail
  uint32_t newAlertDevices = 0;              // for newAlertMail: this search's new alert devices
  std::vector<NewAlertHub> newAlertHubs;     // and their hubs, ascending by switch number
  std::string downHubs;                      // for switchDownMail
  std::vector<DeviceEntry> resourceDevices;  // for deviceResourceMail, one call each
};

// The lists of the last search: written by Search_Thread before it ends, read by Network_Scanner
// once it has seen the thread end.
extern PostSearchMails PostSearchMailList;

// Builds the lists from the search counters, NewAlertSwitchList, the switch and device tables
// and the settings. Called by Search_Thread under DataLock.
void PostSearchMailsBuild(PostSearchMails& mails);

// The address texts of the hubs, ", " between, as the new-alert mail names them.
std::string NewAlertHubList(const std::vector<NewAlertHub>& hubs);

// Starts the mails after the end notice whose lists are not empty: the hubs that did not answer
// and the devices' resources. Called by Network_Scanner after the search; the new-alert mail went
// before the notice.
void PostSearchMailsSend(const PostSearchMails& mails);

}  // namespace kestrin
