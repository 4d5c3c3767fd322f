#pragma once
// The new-alert mail of a search, delivered so that no new alert device goes untold. A device is a
// new alert device only in the one search that first finds it, so a mail that did not go out would
// never be sent again: the devices of a mail not sent (the server refused it or could not be
// reached, the mailer failed or could not be started) are kept, and the next search's mail counts
// them with its own, names their hubs too and says how many came from earlier mails, until one
// goes out. A mail that went out is never sent again.
//
// The mail goes before the search's end notice, which waits up to kNewAlertMailWait for the
// mailer, so that the notice can say whether the server took it: a mail not sent is logged with
// the mailer's reason (the server's reply) and named in the notice (kPhaseNewAlertMail,
// common/probe_faults.h). A mailer still running then is followed by Network_Scanner's turns: its
// failure is logged when it ends, its devices go with the next mail, and one that runs past
// kNewAlertMailerLimit is stopped and counts as failed.
//
// The devices kept live in memory only, since no stored file has room for them: an engine that
// stops before they went out says in its log how many it could not tell.
//
// Network_Scanner's thread alone calls these.

#include <chrono>
#include <cstdint>

#include "engine/search/search_mails.h"

namespace kestrin {

// A mail server that answers at all answers within seconds; one that cannot be reached is given
// up by the mailer after its 30 s connection limit, and is told in the notice too.
inline constexpr std::chrono::seconds kNewAlertMailWait{60};
// Far past the mailer's own time limits (a POP3 login and an SMTP session of some five minutes
// each).
inline constexpr std::chrono::minutes kNewAlertMailerLimit{30};
// The hubs a kept mail names at most: every hub of the switch table, and as many that left it.
inline constexpr size_t kNewAlertHubsKept = 200;

// The search's mail, when the settings ask for it: this search's new alert devices of `mails` and
// the ones kept, waiting for the mailer up to `wait` (less when the engine stops). Returns
// kPhaseNewAlertMail when the mail was not sent, else 0. With the notice off, the devices kept are
// dropped; without mail settings, nothing is sent and nothing kept.
uint32_t NewAlertMailDeliver(const PostSearchMails& mails,
                             std::chrono::milliseconds wait = kNewAlertMailWait);

// A search that was stopped at its end: its new alert devices are kept for the next mail.
void NewAlertMailKeep(const PostSearchMails& mails);

// Network_Scanner's turn: the mailers of earlier searches that ended, or ran too long.
void NewAlertMailsFollow();

// The engine stops: the log says how many new alert devices were not told, or not known to be.
void NewAlertMailsAtStop();

// The new alert devices kept for the next mail; tests only: forget them and the mails under way.
uint32_t NewAlertDevicesKept();
void NewAlertMailsResetForTest();

}  // namespace kestrin
