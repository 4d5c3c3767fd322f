#pragma once
// The mails of the server monitors, as a monitor hands them over: one table, which holds the
// engine's mail routines (engine/report/notify_mail.h) from the start; a test that wants the
// mails recorded puts its own functions here and puts MonitorMailDefaults() back after. Each
// function builds its mail, writes its argument file and starts the mailer, then returns at
// once: it never waits for the mail to go out, and it takes no lock that a monitor holds (the
// mails run one at a time under their own lock, which is innermost but for the log lock). The
// mail settings (alert_env.ctl) decide whether a mail goes out at all; a mail whose settings are
// incomplete is dropped without a message.
//
//   serverStateMail     a monitored server's service check found a service failing and the
//                       device's service mail is on.
//                       hostText      the device's NetBIOS name, or its address text when it
//                                     has none (Shift_JIS)
//                       mailSettings  the bytes of the device's ".mail.srv" file as read (the
//                                     header and the mail blocks; block 1 gives sender,
//                                     recipient, CC, BCC, title and body when set). Fewer than
//                                     the 244 header bytes: the mail uses alert_env.ctl and the
//                                     built-in texts only.
//                       serviceLines  the service-state texts, FTP, TELNET, SMTP, POP3, HTTP,
//                                     Use1, Use2, Use3 in this order (Shift_JIS, one line each,
//                                     without line ends); at most nine are used.
//   remoteResourceMail  a monitored host's resources passed a threshold and its resource mail is
//                       on.
//                       mailSettings  as above; block 2 gives the texts
//                       device        the monitor's copy of the host's entry after the poll:
//                                     hostAlertBits (1 CPU, 2 memory, 4 processes, 16 storage)
//                                     and the host-resource values of valueBlock (u16 process
//                                     count at 0, CPU % at 4, memory % at 5, storage % at 6)

#include <span>
#include <string>
#include <string_view>

#include "engine/core/device_table.h"

namespace kestrin {

struct MonitorMails {
  void (*serverStateMail)(std::string_view hostText, std::string_view mailSettings,
                          std::span<const std::string> serviceLines);
  void (*remoteResourceMail)(std::string_view mailSettings, const DeviceEntry& device);
};

extern MonitorMails MonitorMailTable;

// The engine's mail routines.
MonitorMails MonitorMailDefaults();

}  // namespace kestrin
