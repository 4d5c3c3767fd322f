#pragma once
// The engine's seven notification mails. Each routine builds its mail's subject and body (from
// the user's template where the mail has one, else from the built-in texts), takes server and
// addresses from alert_env.ctl, writes the mail's argument file in Tmp and starts the mailer
// (engine/report/mail_send.h); it returns at once, without waiting for the mail to go out (the
// notices return 0, the new-alert mail and the report what became of their mail). A notice whose
// settings are missing or incomplete is dropped without a message. The routines run one at a time
// under MailLock.
//
// Callers: the search (SwitchWarningMail, SwitchDownMail, NewAlertMail, DeviceResourceMail,
// through SearchMailTable), the server monitors (ServerStateMail, RemoteResourceMail, through
// MonitorMailTable) and the scheduled report (DeviceReportMail). Texts are Shift_JIS.

#include <span>
#include <string>
#include <string_view>

#include "engine/core/device_table.h"
#include "engine/core/switch_entry.h"
#include "engine/report/mail_send.h"

namespace kestrin {

// A hub's health or traffic alerts, with the item lines of the alerts whose mail is on.
// Argument file "s1-<switch number, 6 digits>".
int SwitchWarningMail(const SwitchEntry& hub);

// The hubs that did not answer a search: their address texts, ", " between. "s1-07FFFFFF".
int SwitchDownMail(std::string_view hubList);

// What a new-alert mail tells: the new alert devices of the search that sends it and of earlier
// searches whose mail did not go out, and the hubs that saw them.
struct NewAlertMailFacts {
  uint32_t devices = 0;  // all of them: the count the mail gives
  uint32_t carried = 0;  // of them, those of earlier searches whose mail did not go out
  std::string hubList;   // the hubs' address texts, ", " between
};

// New alert devices. Subject and body from alert_mail1.ctl when set; a mail that carries devices
// of earlier mails not sent says how many. "m1-00000001". Says what became of the mail; the
// search's end follows its mailer (`mailer`, for MailEnded), to tell whether the server took it.
MailSendResult NewAlertMail(const NewAlertMailFacts& facts, pid_t* mailer = nullptr);

// A monitored server's service states ("m3-<device id>"), and a monitored host's resources over
// their thresholds ("m9-<device id>"); the arguments are those of MonitorMailTable
// (engine/search/monitor_mails.h).
int ServerStateMail(std::string_view hostText, std::string_view mailSettings,
                    std::span<const std::string> serviceLines);
int RemoteResourceMail(std::string_view mailSettings, const DeviceEntry& device);

// A searched device's resources over their thresholds. "m9-<device id>".
int DeviceResourceMail(const DeviceEntry& device);

// The scheduled device report: the report CSV first (when not empty), then the per-hub CSVs, as
// attachments (UTF-8 paths in Tmp); the site's name (Shift_JIS) heads the body. "d1-00000099".
// The report counts as sent only once the server took it, so this routine says what became of
// the mail and gives its mailer's process in `mailer` when it started (MailEnded).
MailSendResult DeviceReportMail(std::span<const std::string> hubCsvPaths,
                                std::string_view reportCsvPath, std::string_view siteName,
                                pid_t* mailer = nullptr);

}  // namespace kestrin
