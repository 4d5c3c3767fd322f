#include "tests/support/smtp_sink.h"

#include <cstdio>
#include <sstream>

#include "platform/process_spawn.h"

namespace kestrin::testing {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);

std::vector<std::string> SinkCommand(const SmtpSinkOptions& options, const std::string& out) {
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   KESTRIN_SOURCE_DIR "/tests/support/smtp_sink.py",
                                   "--out",
                                   out,
                                   "--tls",
                                   options.tls,
                                   "--user",
                                   options.user,
                                   "--password",
                                   options.password};
  if (options.requireAuth) argv.push_back("--auth");
  if (options.apop) argv.push_back("--apop");
  for (const std::string& refusal : options.refuseRcpt) {
    argv.insert(argv.end(), {"--refuse-rcpt", refusal});
  }
  if (!options.dataReply.empty()) argv.insert(argv.end(), {"--data-reply", options.dataReply});
  if (options.tls != "none") {
    argv.insert(argv.end(), {"--cert", options.certificate, "--key", options.key});
  }
  if (!options.netns.empty()) {
    argv.insert(argv.begin(), {"/usr/sbin/ip", "netns", "exec", options.netns});
  }
  return argv;
}

bool Run(const std::vector<std::string>& argv) {
  platform::SpawnOptions options;
  options.searchPath = true;
  pid_t pid = -1;
  if (platform::ProcessSpawn(argv, options, pid) != 0) return false;
  return platform::ProcessWait(pid) == 0;
}

}  // namespace

SmtpSink::SmtpSink(const SmtpSinkOptions& options) : server_(SinkCommand(options, out_.Path())) {
  std::string line;
  if (server_.Exchange("\n", std::chrono::steady_clock::now() + kStartTimeout, 256, line) !=
      platform::HelperExchange::kAnswered) {
    return;
  }
  int smtp = 0, pop = 0;
  if (std::sscanf(line.c_str(), "READY %d %d", &smtp, &pop) == 2) {
    smtpPort_ = smtp;
    popPort_ = pop;
  }
}

int SmtpSink::WaitMessage(std::chrono::milliseconds timeout) {
  std::string line;
  if (server_.Exchange("\n", std::chrono::steady_clock::now() + timeout, 256, line) !=
      platform::HelperExchange::kAnswered) {
    return 0;
  }
  int n = 0;
  return std::sscanf(line.c_str(), "MESSAGE %d", &n) == 1 ? n : 0;
}

std::vector<std::string> SmtpSink::Facts(int n) const {
  std::vector<std::string> lines;
  const std::string path = out_.File(std::to_string(n) + ".facts");
  if (!FileExists(path)) return lines;
  std::istringstream text(ReadWholeFile(path));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> SmtpSink::Fact(int n, const std::string& key) const {
  std::vector<std::string> values;
  const std::string prefix = key + "=";
  for (const std::string& line : Facts(n)) {
    if (line.rfind(prefix, 0) == 0) values.push_back(line.substr(prefix.size()));
  }
  return values;
}

std::string SmtpSink::Events() const {
  const std::string path = out_.File("events.log");
  return FileExists(path) ? ReadWholeFile(path) : std::string();
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

bool TestCertificatesMake(const std::string& folder) {
  const std::string ca = folder + "/ca.pem", caKey = folder + "/ca.key";
  const std::string key = folder + "/server.key", request = folder + "/server.csr";
  const std::string certificate = folder + "/server.pem", extensions = folder + "/server.ext";
  WriteWholeFile(extensions,
                 "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                 "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
  return Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
              "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", caKey, "-out", ca, "-days", "2",
              "-subj", "/CN=Kestrin test authority"}) &&
         Run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
              "-nodes", "-keyout", key, "-out", request, "-subj", "/CN=localhost"}) &&
         Run({"openssl", "x509", "-req", "-in", request, "-CA", ca, "-CAkey", caKey,
              "-CAcreateserial", "-out", certificate, "-days", "2", "-extfile", extensions});
}

}  // namespace kestrin::testing
