#pragma once
// A real SMTP server for the mail tests: aiosmtpd on loopback (tests/support/smtp_sink.py, run by
// Debian's own /usr/bin/python3), with the authentication and TLS a site's server may require and
// a POP3 login service for POP before SMTP; and the test certificates it serves, made by openssl.
// The server is killed when the object goes.

#include <chrono>
#include <string>
#include <vector>

#include "platform/line_helper.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

struct SmtpSinkOptions {
  std::string tls = "none";  // "none", "starttls" or "implicit"
  bool requireAuth = false;  // AUTH before MAIL (PLAIN, LOGIN and CRAM-MD5 are offered)
  std::string user = "watch";
  std::string password;
  bool apop = false;        // the POP3 service offers APOP
  std::string certificate;  // PEM files for TLS
  std::string key;
  // Refusals: "address=reply" answers RCPT for that address with the reply; `dataReply` answers
  // the end of the data with it instead of storing the message, or "close" drops the connection.
  std::vector<std::string> refuseRcpt;
  std::string dataReply;
  // The network namespace (a name under /run/netns) the server listens in, on its loopback: a
  // lab's engine namespace, where the engine's mailer meets it. Empty: the test's own.
  std::string netns;
};

class SmtpSink {
 public:
  explicit SmtpSink(const SmtpSinkOptions& options);
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  bool Ready() const { return smtpPort_ != 0; }
  int SmtpPort() const { return smtpPort_; }
  int PopPort() const { return popPort_; }

  // Waits until the server has stored its next message; its number, or 0 when none came in time
  // (the server is then stopped: wait only for a message that should come).
  int WaitMessage(std::chrono::milliseconds timeout);

  // What the server's mail parser read in message n ("key=value" lines, CR and LF escaped).
  std::vector<std::string> Facts(int n) const;
  // The values of one key in message n, in order.
  std::vector<std::string> Fact(int n, const std::string& key) const;
  // The server's log of logins and messages.
  std::string Events() const;

 private:
  TempDir out_;
  platform::LineHelper server_;
  int smtpPort_ = 0;
  int popPort_ = 0;
};

// The bytes in lower-case hex, as the facts give an attachment's contents.
std::string Hex(const std::string& bytes);

// Makes a test certificate authority (ca.pem) and a server certificate for 127.0.0.1 and
// localhost signed by it (server.pem, server.key) in `folder`, with openssl. False on failure.
bool TestCertificatesMake(const std::string& folder);

}  // namespace kestrin::testing
