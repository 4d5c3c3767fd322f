#pragma once
// Handing one mail to the mailer: the mail settings, the argument file in the Tmp folder and the
// start of dunsk with "-CD <file>". The search, the network scanner, the server monitors and the
// report all send mails; MailLock makes them go one at a time.
//
// Threat: Tmp is writable by every member of the group "kestrin", and the engine and the mailer
// it starts run as root. So every mail gets an argument file of its own, created new (never an
// existing name, never through a link) with no write right for the group; the mailer refuses an
// argument file that it does not own or that others may change, and attaches files only from the
// argument file's own folder. Tmp itself must be closed to users outside the group: a Tmp open to
// others is closed again when the engine owns it, else no mail is sent.

#include <sys/types.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/report/mail_argument.h"

namespace kestrin {

// Held by each mail from reading the mail settings to the start of the mailer. Taken inside
// DataLock (the search sends its hub warnings before it leaves that lock), never around it; the
// log lock is the only one taken inside it.
extern std::mutex MailLock;

// What a mail routine gives beside the mail settings.
struct MailContent {
  MailTraceKind trace = MailTraceKind::kFull;
  std::string subject;
  std::string body;  // finished here with MailBodyFinish
  // When not empty, these replace the settings' sender, recipient, CC and BCC.
  std::string sender;
  std::string recipient;
  std::string cc;
  std::string bcc;
  std::vector<std::string> attachments;  // UTF-8 paths in Tmp
};

// What MailSend did with a mail.
enum class MailSendResult {
  kStarted,     // the mailer runs with it
  kNoSettings,  // alert_env.ctl missing, unreadable or incomplete: dropped without a message
  kFailed,      // Tmp, the argument file or the mailer's start failed: logged
};

// Sends one mail: under MailLock, reads alert_env.ctl from the installation folder, builds the
// argument, writes it to a new file in Tmp named "<baseName>-<n>.ini" (the first n that names no
// file yet) and starts the mailer on it. A mail goes out only when the settings file holds the
// record, its port is 1..65535 and server, sender and recipient are set. Failures to write the
// file or to start the mailer are logged; the argument file stays in Tmp for the administrator to
// look at. The mailer sends on its own; a sender that must know whether the server took the mail
// gives `followed`, which gets the mailer's process for MailEnded. The failure of a mail that
// nobody follows is logged once its mailer has been reaped, with the mailer's reason (the
// server's reply); a followed one's is its follower's to tell.
MailSendResult MailSend(std::string_view baseName, const MailContent& content,
                        pid_t* followed = nullptr);

// How a followed mailer ended: its exit status (0 when the server took the mail; -1 for a process
// that is no followed mailer, or one already asked about) and, for a mail not sent, why: the
// mailer's own words with the server's reply, else its status.
struct MailEnd {
  int status = 0;
  std::string reason;
};

// Whether the followed mailer `mailer` has ended: false while it runs, else true with its end.
bool MailEnded(pid_t mailer, MailEnd& end);
// The same, with the status alone.
bool MailEnded(pid_t mailer, int& status);

// Ends the followed mailer `mailer` that still runs, and reaps it: MailEnded then knows it no
// more. False when it had ended already (MailEnded has its status).
bool MailStop(pid_t mailer);

// Reaps the mailers that have ended. Called by every MailSend and by the report worker's turns.
void MailChildrenReap();

// Waits until every mailer started so far has ended and reaps it (tests, and anyone who must know
// that the mails have been handed to the server or given up).
void MailChildrenWait();

// The mailer program: the configuration's "Mailer" value, else "dunsk" beside the engine's own
// program, else the installed dunsk.
std::string MailerPath();

}  // namespace kestrin
