#pragma once
// The argument file of one mail: what the engine hands to the mailer dunsk (tools/dunsk), which
// reads it whole. Shift_JIS text, CR LF line ends, no terminating zero:
//
//   -NMR
//   -FLDBAC1 Tran_Trace$day$.log      the mailer's trace ("-FLDAC1 ..." for the server monitors)
//   -S <server>:<port>
//   -T <subject>
//   -A <sender>
//   -RT <recipient>
//   -RC <CC addresses>                only when there are any
//   -RB <BCC addresses>               only when there are any
//   -FF <path>                        one line per attachment
//   #
//   #
//   !$$#B$$-
//   <body, CR LF after every line>
//   !$$#B$$-
//
// Options come only before the first body mark; the body runs to the last one.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

inline constexpr char kMailBodyMark[] = "!$$#B$$-";
inline constexpr char kMailTraceName[] = "Tran_Trace$day$.log";

// Which trace line the mailer is told to write.
enum class MailTraceKind {
  kFull,     // "-FLDBAC1": the search's, the report's and the new-alert mails
  kMonitor,  // "-FLDAC1": the server monitors' mails
};

struct MailArgument {
  MailTraceKind trace = MailTraceKind::kFull;
  std::string server;
  uint32_t port = 0;
  std::string subject;
  std::string sender;
  std::string recipient;
  std::string cc;   // empty: no "-RC" line
  std::string bcc;  // empty: no "-RB" line
  std::vector<std::string> attachments;
  std::string body;  // as MailBodyFinish leaves it
};

// The file's bytes. One-line values lose their CR and LF (MailLineField), so no value can add a
// line of its own; the body is put between the marks as given.
std::string MailArgumentText(const MailArgument& mail);

}  // namespace kestrin
