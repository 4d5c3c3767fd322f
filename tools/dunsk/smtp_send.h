#pragma once
// Sending one message over SMTP with libcurl, after a POP3 login when the site asks for POP
// before SMTP. TLS is version 1.2 or later and the server's certificate is always verified,
// against the system's store or the configured CA file; no setting turns that off. Nothing of
// the exchange is logged: only the server's words of its last refusal are kept, for the reason of
// a failure, which never carries a password.

#include <cstdint>
#include <string>
#include <vector>

#include "common/mail_env.h"

namespace kestrin::dunsk {

enum class TlsMode {
  kNone,
  kStartTls,  // STARTTLS on the ordinary port; the mail is not sent without it
  kImplicit,  // TLS from the first byte (the settings' "SSLv2/v3"), on the SSL port
};

enum class AuthMechanism { kNone, kCramMd5, kPlain, kLogin };

struct ServerAccount {
  std::string host;
  uint32_t port = 0;
  TlsMode tls = TlsMode::kNone;
  // POP3: kCramMd5 is APOP only; kNone is USER and PASS, or APOP when the server offers it.
  AuthMechanism auth = AuthMechanism::kNone;
  std::string user;
  std::string password;
};

struct SendSettings {
  ServerAccount smtp;
  bool popBeforeSmtp = false;
  ServerAccount pop;
  std::string caFile;  // empty: the system's store
  long timeoutSeconds = 300;
};

// The settings for the server and port of the argument file, from alert_env.ctl:
//   authentication (byte 304) with its mechanism (305: 1 CRAM-MD5, 2 PLAIN, 3 LOGIN);
//   TLS (306) only together with authentication, as the settings dialog offers it, of type 307:
//   2 "TLS" is STARTTLS on the argument file's port, 1 "SSLv2/v3" is TLS from the first byte on
//   the SSL port (292, the argument file's port when that is not 1..65535);
//   POP before SMTP (308) when a POP3 server is used (311), with APOP (309) and POP3 over TLS
//   (310, on the POP3 SSL port 300, else the POP3 port 296).
SendSettings SendSettingsFrom(const MailEnvRecord& env, const std::string& host, uint32_t port,
                              const std::string& caFile);

// Sends `message` from `sender` to every address of `recipients`. Returns "" when the server
// took the message, else the reason (libcurl's message, the server's reply code and the words of
// its last refusal).
std::string SmtpSend(const SendSettings& settings, const std::string& sender,
                     const std::vector<std::string>& recipients, const std::string& message);

// Starts libcurl once per process.
void SendLibraryInit();

}  // namespace kestrin::dunsk
