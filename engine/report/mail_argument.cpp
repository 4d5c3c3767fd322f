#include "engine/report/mail_argument.h"

#include "engine/report/mail_text.h"

namespace kestrin {
namespace {

void Line(std::string& out, std::string_view option, std::string_view value) {
  out.append(option);
  out.push_back(' ');
  out.append(MailLineField(value));
  out.append("\r\n");
}

}  // namespace

std::string MailArgumentText(const MailArgument& mail) {
  std::string out;
  out.reserve(1024 + mail.body.size());
  out.append("-NMR\r\n");
  Line(out, mail.trace == MailTraceKind::kMonitor ? "-FLDAC1" : "-FLDBAC1", kMailTraceName);
  Line(out, "-S", MailLineField(mail.server) + ":" + std::to_string(mail.port));
  Line(out, "-T", mail.subject);
  Line(out, "-A", mail.sender);
  Line(out, "-RT", mail.recipient);
  if (!mail.cc.empty()) Line(out, "-RC", mail.cc);
  if (!mail.bcc.empty()) Line(out, "-RB", mail.bcc);
  for (const std::string& path : mail.attachments) Line(out, "-FF", path);
  out.append("# \r\n# \r\n");
  out.append(kMailBodyMark).append("\r\n");
  out.append(mail.body);
  out.append(kMailBodyMark).append("\r\n");
  return out;
}

}  // namespace kestrin
