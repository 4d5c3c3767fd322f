#include "tools/dunsk/smtp_send.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "common/text_field.h"
#include "tools/dunsk/mail_message.h"

namespace kestrin::dunsk {
namespace {

constexpr long kConnectTimeoutSeconds = 30;
// A transfer that moves less than a byte a second for this long has stalled.
constexpr long kStallSeconds = 60;

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlFree>;
using CurlList = std::unique_ptr<curl_slist, ListFree>;

struct Upload {
  const std::string* data;
  size_t offset;
};

size_t UploadRead(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const size_t room = size * count;
  const size_t left = upload->data->size() - upload->offset;
  const size_t n = std::min(room, left);
  std::copy_n(upload->data->data() + upload->offset, n, buffer);
  upload->offset += n;
  return n;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// A server's reply is longer than this only when it is no reply.
constexpr size_t kRefusalBytes = 200;

// The server's words of its last refusal (a reply of 400 or more, "550 5.1.1 no such mailbox"),
// which say why better than its code; libcurl hands every line it reads here. Nothing of what
// this side sends is looked at, and nothing is written anywhere.
int ServerLineRead(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  auto* refusal = static_cast<std::string*>(user);
  std::string_view text(data, size);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    const bool code = line.size() >= 3 && (line[0] == '4' || line[0] == '5') &&
                      std::isdigit(static_cast<unsigned char>(line[1])) != 0 &&
                      std::isdigit(static_cast<unsigned char>(line[2])) != 0;
    if (code) refusal->assign(line.substr(0, kRefusalBytes));
  }
  return 0;
}

std::string Url(const char* scheme, const std::string& host, uint32_t port) {
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return std::string(scheme) + "://" + shown + ":" + std::to_string(port) + "/";
}

// Options common to both protocols: the server, TLS, the account and the time limits, and the
// server's words of a refusal into `refusal`.
void CommonOptions(CURL* curl, const ServerAccount& account, const SendSettings& settings,
                   const std::string& url, char* errorText, std::string* refusal) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  // The exchange goes to ServerLineRead alone, never to the standard error.
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, ServerLineRead);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, refusal);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The mail server is reached directly; no proxy of the environment stands in between.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, settings.timeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  if (account.tls != TlsMode::kNone) {
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
  }
}

void Replace(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), "****");
  }
}

// Libcurl's words for a failure, the server's last reply code and the words of its last refusal.
// Libcurl never puts a password there; should a server echo one, it is blanked all the same.
std::string Reason(CURL* curl, CURLcode code, const char* errorText, const std::string& refusal,
                   const ServerAccount& account, const char* stage) {
  std::string reason = std::string(stage) + ": " + curl_easy_strerror(code);
  if (errorText[0] != '\0') reason += " (" + std::string(errorText) + ")";
  long reply = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
  // The refusal's line begins with its code: "reply 550 5.1.1 no such mailbox".
  if (!refusal.empty()) {
    reason += ", reply " + refusal;
  } else if (reply != 0) {
    reason += ", reply " + std::to_string(reply);
  }
  Replace(reason, account.password);
  Replace(reason, Base64(account.password, false));
  return reason;
}

const char* LoginOptions(AuthMechanism auth) {
  switch (auth) {
    case AuthMechanism::kCramMd5:
      return "AUTH=CRAM-MD5";
    case AuthMechanism::kPlain:
      return "AUTH=PLAIN";
    case AuthMechanism::kLogin:
      return "AUTH=LOGIN";
    default:
      return nullptr;
  }
}

// Logs in to the POP3 server and out again, which opens the SMTP server to this host.
std::string PopLogin(const SendSettings& settings) {
  const ServerAccount& pop = settings.pop;
  CurlHandle curl(curl_easy_init());
  if (!curl) return "POP3: libcurl cannot start";
  char errorText[CURL_ERROR_SIZE] = {};
  std::string refusal;
  const std::string url = Url(pop.tls == TlsMode::kImplicit ? "pop3s" : "pop3", pop.host, pop.port);
  CommonOptions(curl.get(), pop, settings, url, errorText, &refusal);
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
  curl_easy_setopt(curl.get(), CURLOPT_USERNAME, pop.user.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, pop.password.c_str());
  // APOP when the settings ask for it; else libcurl logs in with USER and PASS, or with APOP when
  // the server's greeting offers it (the password never crosses the network in the clear then).
  if (pop.auth == AuthMechanism::kCramMd5) {
    curl_easy_setopt(curl.get(), CURLOPT_LOGIN_OPTIONS, "AUTH=+APOP");
  }
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, "NOOP");
  curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
  const CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) return Reason(curl.get(), code, errorText, refusal, pop, "POP3");
  return {};
}

}  // namespace

void SendLibraryInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

SendSettings SendSettingsFrom(const MailEnvRecord& env, const std::string& host, uint32_t port,
                              const std::string& caFile) {
  SendSettings settings;
  settings.caFile = caFile;
  ServerAccount& smtp = settings.smtp;
  smtp.host = host;
  smtp.port = port;
  if (env.smtpAuth == 1) {
    switch (env.authType) {
      case 2:
        smtp.auth = AuthMechanism::kPlain;
        break;
      case 3:
        smtp.auth = AuthMechanism::kLogin;
        break;
      default:
        smtp.auth = AuthMechanism::kCramMd5;
        break;
    }
    smtp.user = FieldText(env.smtpUser);
    smtp.password = FieldText(env.smtpPassword);
    if (env.smtpSsl == 1) {
      if (env.sslType == 2) {
        smtp.tls = TlsMode::kStartTls;
      } else {
        smtp.tls = TlsMode::kImplicit;
        if (env.smtpSslPort >= 1 && env.smtpSslPort <= 65535) smtp.port = env.smtpSslPort;
      }
    }
  }
  if (env.usesPop3 == 1 && env.popBeforeSmtp == 1) {
    settings.popBeforeSmtp = true;
    ServerAccount& pop = settings.pop;
    pop.host = FieldText(env.pop3Server);
    pop.user = FieldText(env.pop3User);
    pop.password = FieldText(env.pop3Password);
    pop.auth = env.apop == 1 ? AuthMechanism::kCramMd5 : AuthMechanism::kNone;
    const bool tls = env.pop3Ssl == 1;
    pop.tls = tls ? TlsMode::kImplicit : TlsMode::kNone;
    const uint32_t wanted = tls ? env.pop3SslPort : env.pop3Port;
    pop.port = wanted >= 1 && wanted <= 65535 ? wanted : (tls ? 995 : 110);
  }
  return settings;
}

std::string SmtpSend(const SendSettings& settings, const std::string& sender,
                     const std::vector<std::string>& recipients, const std::string& message) {
  SendLibraryInit();
  if (settings.popBeforeSmtp) {
    if (std::string reason = PopLogin(settings); !reason.empty()) return reason;
  }
  const ServerAccount& smtp = settings.smtp;
  CurlHandle curl(curl_easy_init());
  if (!curl) return "SMTP: libcurl cannot start";
  char errorText[CURL_ERROR_SIZE] = {};
  std::string refusal;
  const std::string url =
      Url(smtp.tls == TlsMode::kImplicit ? "smtps" : "smtp", smtp.host, smtp.port);
  CommonOptions(curl.get(), smtp, settings, url, errorText, &refusal);
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  if (smtp.auth != AuthMechanism::kNone) {
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, smtp.user.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, smtp.password.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_LOGIN_OPTIONS, LoginOptions(smtp.auth));
  }
  const std::string from = "<" + sender + ">";
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.c_str());
  curl_slist* list = nullptr;
  for (const std::string& recipient : recipients) {
    list = curl_slist_append(list, ("<" + recipient + ">").c_str());
  }
  CurlList rcpt(list);
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, rcpt.get());
  Upload upload{&message, 0};
  curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, UploadRead);
  curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  const CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) return Reason(curl.get(), code, errorText, refusal, smtp, "SMTP");
  return {};
}

}  // namespace kestrin::dunsk
