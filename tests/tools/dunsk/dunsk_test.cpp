// dunsk's parts without a server: the argument file, the addresses, the message and its headers,
// the trace's name and the transfer settings taken from alert_env.ctl.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/mail_env.h"
#include "platform/codepage.h"
#include "tools/dunsk/argument_file.h"
#include "tools/dunsk/mail_message.h"
#include "tools/dunsk/smtp_send.h"
#include "tools/dunsk/trace_log.h"

namespace kestrin::dunsk {
namespace {

std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// An argument file as the engine writes it, with the options given before the body.
std::string ArgumentFile(const std::string& options, const std::string& body) {
  return "-NMR\r\n-FLDBAC1 Tran_Trace$day$.log\r\n" + options + "# \r\n# \r\n!$$#B$$-\r\n" + body +
         "!$$#B$$-\r\n";
}

TEST(ArgumentFileTest, ReadsEveryOptionAndTheBody) {
  const std::string bytes = ArgumentFile(
      "-S mail.example.jp:587\r\n-T " + Sjis("新規アラートデバイスの検知通知") +
          "\r\n-A watch@example.jp\r\n-RT admin@example.jp\r\n-RC a@example.jp, b@example.jp\r\n"
          "-RB audit@example.jp\r\n-FF /var/lib/kestrin/Tmp/device_all.csv\r\n"
          "-FF /var/lib/kestrin/Tmp/hub.csv\r\n",
      "line 1\r\n\r\nline 3\r\n");
  MailArguments args;
  ASSERT_EQ(ArgumentFileParse(bytes, args), "");
  EXPECT_EQ(args.traceFlags, "DBAC1");
  EXPECT_EQ(args.traceName, "Tran_Trace$day$.log");
  EXPECT_EQ(args.server, "mail.example.jp");
  EXPECT_EQ(args.port, 587u);
  EXPECT_EQ(args.subject, Sjis("新規アラートデバイスの検知通知"));
  EXPECT_EQ(args.sender, "watch@example.jp");
  EXPECT_EQ(args.to, std::vector<std::string>{"admin@example.jp"});
  EXPECT_EQ(args.cc, std::vector<std::string>{"a@example.jp, b@example.jp"});
  EXPECT_EQ(args.bcc, std::vector<std::string>{"audit@example.jp"});
  EXPECT_EQ(args.attachments, (std::vector<std::string>{"/var/lib/kestrin/Tmp/device_all.csv",
                                                        "/var/lib/kestrin/Tmp/hub.csv"}));
  EXPECT_EQ(args.body, "line 1\r\n\r\nline 3\r\n");
}

TEST(ArgumentFileTest, TheBodyIsNeverReadAsOptions) {
  // A body line that looks like an option, or like the body mark itself, stays body text.
  const std::string bytes =
      ArgumentFile("-S 127.0.0.1:25\r\n-A watch@example.jp\r\n-RT admin@example.jp\r\n",
                   "-RB spy@example.jp\r\n!$$#B$$-\r\n-FF /etc/shadow\r\nlast line\r\n");
  MailArguments args;
  ASSERT_EQ(ArgumentFileParse(bytes, args), "");
  EXPECT_TRUE(args.bcc.empty());
  EXPECT_TRUE(args.attachments.empty());
  EXPECT_EQ(args.body, "-RB spy@example.jp\r\n!$$#B$$-\r\n-FF /etc/shadow\r\nlast line\r\n");
}

TEST(ArgumentFileTest, LinesMayEndInLfAlone) {
  MailArguments args;
  ASSERT_EQ(ArgumentFileParse("-S h:25\n-A a@b.jp\n-RT c@d.jp\n!$$#B$$-\nbody\n!$$#B$$-\n", args),
            "");
  EXPECT_EQ(args.body, "body\r\n");
}

TEST(ArgumentFileTest, RefusesWhatIsNotAWholeMail) {
  const std::string ok = "-A a@b.jp\r\n-RT c@d.jp\r\n";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"no body mark", "-S h:25\r\n" + ok},
      {"no end mark", "-S h:25\r\n" + ok + "!$$#B$$-\r\nbody\r\n"},
      {"no server", ArgumentFile(ok, "")},
      {"no sender", ArgumentFile("-S h:25\r\n-RT c@d.jp\r\n", "")},
      {"no recipient", ArgumentFile("-S h:25\r\n-A a@b.jp\r\n", "")},
      {"two servers", ArgumentFile("-S h:25\r\n-S i:25\r\n" + ok, "")},
      {"two subjects", ArgumentFile("-S h:25\r\n-T a\r\n-T b\r\n" + ok, "")},
      {"port 0", ArgumentFile("-S h:0\r\n" + ok, "")},
      {"port 65536", ArgumentFile("-S h:65536\r\n" + ok, "")},
      {"port not a number", ArgumentFile("-S h:2x\r\n" + ok, "")},
      {"no port", ArgumentFile("-S h\r\n" + ok, "")},
      {"server with a path", ArgumentFile("-S h/x@y:25\r\n" + ok, "")},
      {"unknown option", ArgumentFile("-S h:25\r\n-X what\r\n" + ok, "")},
      {"empty attachment", ArgumentFile("-S h:25\r\n-FF \r\n" + ok, "")},
      {"too large", std::string(kMaxArgumentFileBytes + 1, '#')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MailArguments args;
    EXPECT_NE(ArgumentFileParse(c.bytes, args), "");
  }
}

TEST(ArgumentFileTest, ServerForms) {
  const struct {
    const char* value;
    const char* host;
    uint32_t port;
  } cases[] = {
      {"mail.example.jp:25", "mail.example.jp", 25},
      {"198.18.0.25:587", "198.18.0.25", 587},
      {"[::1]:2525", "::1", 2525},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    MailArguments args;
    ASSERT_EQ(
        ArgumentFileParse(
            ArgumentFile(std::string("-S ") + c.value + "\r\n-A a@b.jp\r\n-RT c@d.jp\r\n", ""),
            args),
        "");
    EXPECT_EQ(args.server, c.host);
    EXPECT_EQ(args.port, c.port);
  }
}

TEST(AddressTest, ListsNamesAndRefusals) {
  const struct {
    std::string text;
    bool ok;
    std::vector<std::pair<std::string, std::string>> addresses;  // name, address
  } cases[] = {
      {"admin@example.jp", true, {{"", "admin@example.jp"}}},
      {Sjis("管理者 <admin@example.jp>"), true, {{"管理者", "admin@example.jp"}}},
      {"\"Doe, John\" <j@example.jp>", true, {{"Doe, John", "j@example.jp"}}},
      {"a@example.jp, b@example.jp; c@example.jp ,",
       true,
       {{"", "a@example.jp"}, {"", "b@example.jp"}, {"", "c@example.jp"}}},
      {"", true, {}},
      {"admin", false, {}},
      {"a@b@example.jp", false, {}},
      {"a b@example.jp", false, {}},
      {"Admin <admin@example.jp", false, {}},
      {"Admin <admin@example.jp> more", false, {}},
      {"a@example.jp>\r\nBcc: x@y.jp", false, {}},
      {"x\"@example.jp", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<MailAddress> out;
    const std::string reason = AddressListParse(c.text, out);
    EXPECT_EQ(reason.empty(), c.ok) << reason;
    if (!c.ok) continue;
    ASSERT_EQ(out.size(), c.addresses.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].name, c.addresses[i].first);
      EXPECT_EQ(out[i].address, c.addresses[i].second);
    }
  }
}

TEST(HeaderTest, AsciiStaysAndJapaneseIsEncodedInWholeCharacters) {
  EXPECT_EQ(HeaderText("Hub warning"), "Hub warning");
  // "新規" is E6 96 B0 E8 A6 8F in UTF-8, "5paw6KaP" in base64.
  EXPECT_EQ(HeaderText("新規"), "=?UTF-8?B?5paw6KaP?=");

  // A long subject becomes several words, each short, none splitting a character.
  const std::string subject = "検索デバイスのリソースの使用状況が警告レベルのしきい値を超えました";
  const std::string header = HeaderText(subject);
  size_t words = 0;
  size_t at = 0;
  for (size_t start = header.find("=?UTF-8?B?"); start != std::string::npos;
       start = header.find("=?UTF-8?B?", at)) {
    const size_t end = header.find("?=", start + 10);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end + 2 - start, 75u) << "an encoded word is at most 75 characters";
    EXPECT_EQ((end - start - 10) % 4, 0u);
    at = end + 2;
    ++words;
  }
  EXPECT_GT(words, 1u);
  EXPECT_EQ(header.find('\n'), header.find("\r\n ") + 1) << "words are folded with CR LF blank";
}

TEST(HeaderTest, AddressNamesAreQuotedOrEncoded) {
  EXPECT_EQ(HeaderAddress({"", "a@example.jp"}), "a@example.jp");
  EXPECT_EQ(HeaderAddress({"Admin", "a@example.jp"}), "Admin <a@example.jp>");
  EXPECT_EQ(HeaderAddress({"Doe, \"J\"", "a@example.jp"}), "\"Doe, \\\"J\\\"\" <a@example.jp>");
  EXPECT_EQ(HeaderAddress({"新規", "a@example.jp"}), "=?UTF-8?B?5paw6KaP?= <a@example.jp>");
}

TEST(MessageTest, BlindCopiesAreNamedNowhereAndAttachmentsAreParts) {
  MailParts parts;
  parts.from = {"", "watch@example.jp"};
  parts.to = {{"", "admin@example.jp"}};
  parts.cc = {{"", "copy@example.jp"}};
  parts.subject = "report";
  parts.body = "body\r\n";
  parts.attachments = {{"device_all.csv", "a,b\r\n"}, {"ハブ.202405010900.csv", "c\r\n"}};
  parts.uniqueText = "1.2.abc";
  parts.messageIdDomain = "host";
  const std::string message = MailMessageBuild(parts);
  EXPECT_EQ(message.find("Bcc"), std::string::npos);
  EXPECT_NE(message.find("\r\nTo: admin@example.jp\r\n"), std::string::npos);
  EXPECT_NE(message.find("\r\nCc: copy@example.jp\r\n"), std::string::npos);
  EXPECT_NE(message.find("Message-ID: <1.2.abc@host>\r\n"), std::string::npos);
  EXPECT_NE(message.find("boundary=\"=_kestrin_1.2.abc\""), std::string::npos);
  EXPECT_NE(message.find("filename*=UTF-8''device_all.csv"), std::string::npos);
  // "ハブ" is E3 83 8F E3 83 96.
  EXPECT_NE(message.find("filename*=UTF-8''%E3%83%8F%E3%83%96.202405010900.csv"),
            std::string::npos);
  EXPECT_NE(message.find("\r\n--=_kestrin_1.2.abc--\r\n"), std::string::npos);
  EXPECT_EQ(message.find("\n\n"), std::string::npos) << "every line ends in CR LF";
}

TEST(TraceTest, NameOfTheDayAndLineWithoutControlCodes) {
  std::tm day{};
  day.tm_year = 2024 - 1900;
  day.tm_mon = 4;
  day.tm_mday = 1;
  day.tm_hour = 9;
  day.tm_isdst = -1;
  const std::time_t when = std::mktime(&day);
  EXPECT_EQ(TraceFileName("Tran_Trace$day$.log", when), "Tran_Trace20240501.log");
  EXPECT_EQ(TraceFileName("../../etc/passwd", when), "Tran_Trace20240501.log");
  EXPECT_EQ(TraceFileName("", when), "Tran_Trace20240501.log");

  TraceEntry entry;
  entry.when = when;
  entry.subject = "a\r\nb";
  entry.reason = "x\ny";
  const std::string line = TraceLine(entry);
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  EXPECT_NE(line.find(" NG "), std::string::npos);
}

TEST(SendSettingsTest, TheSettingsChooseTlsAuthenticationAndPop) {
  const struct {
    const char* name;
    uint8_t auth, type, ssl, sslType;
    uint32_t sslPort;
    TlsMode tls;
    AuthMechanism mechanism;
    uint32_t port;
  } cases[] = {
      {"nothing", 0, 1, 0, 1, 465, TlsMode::kNone, AuthMechanism::kNone, 25},
      // The dialog greys the TLS box without authentication: TLS alone is not used.
      {"tls without auth", 0, 1, 1, 2, 465, TlsMode::kNone, AuthMechanism::kNone, 25},
      {"cram-md5", 1, 1, 0, 1, 465, TlsMode::kNone, AuthMechanism::kCramMd5, 25},
      {"plain", 1, 2, 0, 1, 465, TlsMode::kNone, AuthMechanism::kPlain, 25},
      {"login", 1, 3, 0, 1, 465, TlsMode::kNone, AuthMechanism::kLogin, 25},
      {"starttls", 1, 2, 1, 2, 465, TlsMode::kStartTls, AuthMechanism::kPlain, 25},
      {"implicit", 1, 2, 1, 1, 465, TlsMode::kImplicit, AuthMechanism::kPlain, 465},
      {"implicit, no ssl port", 1, 2, 1, 1, 0, TlsMode::kImplicit, AuthMechanism::kPlain, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MailEnvRecord env = MailEnvDefaults();
    env.smtpAuth = c.auth;
    env.authType = c.type;
    env.smtpSsl = c.ssl;
    env.sslType = c.sslType;
    env.smtpSslPort = c.sslPort;
    std::strcpy(env.smtpUser, "watch");
    std::strcpy(env.smtpPassword, "secret");
    const SendSettings settings = SendSettingsFrom(env, "mail.example.jp", 25, "");
    EXPECT_EQ(settings.smtp.tls, c.tls);
    EXPECT_EQ(settings.smtp.auth, c.mechanism);
    EXPECT_EQ(settings.smtp.port, c.port);
    EXPECT_EQ(settings.smtp.password, c.auth == 1 ? "secret" : "");
    EXPECT_FALSE(settings.popBeforeSmtp);
  }

  MailEnvRecord env = MailEnvDefaults();
  env.popBeforeSmtp = 1;
  EXPECT_FALSE(SendSettingsFrom(env, "h", 25, "").popBeforeSmtp) << "no POP3 server in use";
  env.usesPop3 = 1;
  env.pop3Ssl = 1;
  env.apop = 1;
  std::strcpy(env.pop3Server, "pop.example.jp");
  const SendSettings pop = SendSettingsFrom(env, "h", 25, "");
  EXPECT_TRUE(pop.popBeforeSmtp);
  EXPECT_EQ(pop.pop.host, "pop.example.jp");
  EXPECT_EQ(pop.pop.port, 995u);
  EXPECT_EQ(pop.pop.tls, TlsMode::kImplicit);
  EXPECT_EQ(pop.pop.auth, AuthMechanism::kCramMd5);
}

}  // namespace
}  // namespace kestrin::dunsk
