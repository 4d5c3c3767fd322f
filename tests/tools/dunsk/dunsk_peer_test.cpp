// dunsk against a real SMTP server (aiosmtpd on loopback): the mail as a mail reader decodes it,
// every way of logging in, STARTTLS and TLS with a certificate the test makes, POP before SMTP,
// and the refusals: a wrong password, a refused recipient or message, an untrusted certificate,
// files that are not the engine's.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/mail_env.h"
#include "platform/codepage.h"
#include "platform/process_spawn.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/smtp_sink.h"
#include "tests/support/temp_dir.h"
#include "tools/dunsk/dunsk_run.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::Hex;
using testing::ReadWholeFile;
using testing::ScopedEnv;
using testing::SmtpSink;
using testing::SmtpSinkOptions;
using testing::TempDir;
using testing::WriteWholeFile;

constexpr auto kMessageWait = std::chrono::seconds(20);
const char kRightPassword[] = "Kestrel-pass-8341";
const char kWrongPassword[] = "Wrong-pass-5120";

std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// The test certificates, made once for all tests.
class Certificates : public ::testing::Environment {
 public:
  static const std::string& Folder() {
    static TempDir dir;
    return dir.Path();
  }
  void SetUp() override { made = testing::TestCertificatesMake(Folder()); }
  static inline bool made = false;
};
const auto* const certificates = ::testing::AddGlobalTestEnvironment(new Certificates);

// An installation: its configuration, alert_env.ctl, Tmp with the argument file, the log folder.
class DunskPeerTest : public ::testing::Test {
 protected:
  DunskPeerTest()
      : install_(root_.File("Install")),
        tmp_(root_.File("Tmp")),
        log_(root_.File("Log")),
        config_(root_.File("kestrin.conf")) {
    for (const std::string& folder : {install_, tmp_, log_, root_.File("Project")}) {
      ::mkdir(folder.c_str(), 0770);
    }
    WriteConfig("");
  }

  void WriteConfig(const std::string& caFile) {
    std::string text = testing::EngineConfigText(install_, root_.File("Project"), log_);
    if (!caFile.empty()) text += "MailCaFile = " + caFile + "\n";
    WriteWholeFile(config_, text);
  }

  // alert_env.ctl for a server on loopback.
  MailEnvRecord Settings(int port) {
    MailEnvRecord env = MailEnvDefaults();
    std::strcpy(env.smtpServer, "127.0.0.1");
    env.smtpPort = static_cast<uint32_t>(port);
    std::strcpy(env.sender, "watch@example.jp");
    std::strcpy(env.recipient, "admin@example.jp");
    std::strcpy(env.smtpUser, "watch");
    std::strcpy(env.smtpPassword, kRightPassword);
    return env;
  }
  void WriteSettings(const MailEnvRecord& env) {
    ASSERT_EQ(MailEnvWrite(install_ + "/alert_env.ctl", env, nullptr), 0);
  }

  // An argument file in Tmp as the engine writes it: owner read and write only.
  std::string WriteArgumentFile(int port, const std::vector<std::string>& attachments,
                                const std::string& name = "m1-00000001-1.ini") {
    std::string text =
        "-NMR\r\n-FLDBAC1 Tran_Trace$day$.log\r\n-S 127.0.0.1:" + std::to_string(port) + "\r\n-T " +
        Sjis("新規アラートデバイスの検知通知") + "\r\n-A watch@example.jp\r\n-RT " +
        Sjis("管理者 <admin@example.jp>") + "\r\n-RC copy@example.jp\r\n-RB audit@example.jp\r\n";
    for (const std::string& path : attachments) text += "-FF " + Sjis(path.c_str()) + "\r\n";
    text += "# \r\n# \r\n!$$#B$$-\r\n" + Sjis("新規アラートデバイスを検知しました。") + "\r\n\r\n" +
            Sjis("以上") + "\r\n!$$#B$$-\r\n";
    const std::string path = tmp_ + "/" + name;
    WriteWholeFile(path, text);
    ::chmod(path.c_str(), 0640);
    return path;
  }

  std::string WriteAttachment(const std::string& name, const std::string& bytes) {
    const std::string path = tmp_ + "/" + name;
    WriteWholeFile(path, bytes);
    return path;
  }

  // A server with the test certificate.
  static SmtpSinkOptions TlsOptions(const char* tls) {
    SmtpSinkOptions options;
    options.tls = tls;
    options.certificate = Certificates::Folder() + "/server.pem";
    options.key = Certificates::Folder() + "/server.key";
    return options;
  }

  // Runs dunsk as the engine does and returns its exit status.
  int RunDunsk(const std::string& argumentFile) {
    ScopedEnv env("KESTRIN_CONFIG", config_);
    pid_t pid = -1;
    if (platform::ProcessSpawn({DUNSK_PATH, "-CD", argumentFile}, {}, pid) != 0) return -1;
    return platform::ProcessWait(pid);
  }

  // The trace's text (every Tran_Trace file of the log folder).
  std::string Trace() {
    std::string text;
    DIR* dir = ::opendir(log_.c_str());
    if (dir == nullptr) return text;
    while (dirent* entry = ::readdir(dir)) {
      if (std::strncmp(entry->d_name, "Tran_Trace", 10) == 0) {
        text += ReadWholeFile(log_ + "/" + entry->d_name);
      }
    }
    ::closedir(dir);
    return text;
  }

  TempDir root_;
  std::string install_, tmp_, log_, config_;
};

TEST_F(DunskPeerTest, MailArrivesAsAMailReaderShowsIt) {
  SmtpSink sink({});
  ASSERT_TRUE(sink.Ready());
  WriteSettings(Settings(sink.SmtpPort()));
  const std::string csv = "a,b\r\n" + Sjis("稼働中") + "\r\n";
  const std::string hubCsv = Sjis("本館") + ",1\r\n";
  const std::string argument =
      WriteArgumentFile(sink.SmtpPort(), {WriteAttachment("device_all.csv", csv),
                                          WriteAttachment("本館ハブ.202405010900.csv", hubCsv)});

  ASSERT_EQ(RunDunsk(argument), dunsk::kExitSent) << Trace();
  EXPECT_EQ(sink.Fact(1, "subject"), std::vector<std::string>{"新規アラートデバイスの検知通知"});
  EXPECT_EQ(sink.Fact(1, "from"), std::vector<std::string>{"watch@example.jp"});
  EXPECT_EQ(sink.Fact(1, "to"), std::vector<std::string>{"管理者 <admin@example.jp>"});
  EXPECT_EQ(sink.Fact(1, "cc"), std::vector<std::string>{"copy@example.jp"});
  EXPECT_EQ(sink.Fact(1, "bcc-header"), std::vector<std::string>{"absent"});
  EXPECT_EQ(sink.Fact(1, "rcpt"),
            (std::vector<std::string>{"admin@example.jp", "copy@example.jp", "audit@example.jp"}));
  EXPECT_EQ(sink.Fact(1, "body"),
            (std::vector<std::string>{"新規アラートデバイスを検知しました。", "", "以上"}));
  EXPECT_EQ(sink.Fact(1, "attachment"),
            (std::vector<std::string>{"device_all.csv\t" + Hex(csv),
                                      "本館ハブ.202405010900.csv\t" + Hex(hubCsv)}));
  const std::string trace = Trace();
  EXPECT_NE(trace.find(" OK m1-00000001-1.ini server=127.0.0.1:"), std::string::npos) << trace;
  EXPECT_NE(trace.find("subject=\"新規アラートデバイスの検知通知\""), std::string::npos) << trace;
}

TEST_F(DunskPeerTest, EveryAuthenticationMechanismLogsIn) {
  const struct {
    uint8_t type;
    const char* event;
  } cases[] = {{1, "auth CRAM-MD5 watch"}, {2, "auth PLAIN watch"}, {3, "auth LOGIN watch"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    SmtpSinkOptions options;
    options.requireAuth = true;
    options.password = kRightPassword;
    SmtpSink sink(options);
    ASSERT_TRUE(sink.Ready());
    MailEnvRecord env = Settings(sink.SmtpPort());
    env.smtpAuth = 1;
    env.authType = c.type;
    WriteSettings(env);
    ASSERT_EQ(RunDunsk(WriteArgumentFile(sink.SmtpPort(), {})), dunsk::kExitSent) << Trace();
    EXPECT_NE(sink.Events().find(c.event), std::string::npos) << sink.Events();
    EXPECT_EQ(sink.Fact(1, "subject"), std::vector<std::string>{"新規アラートデバイスの検知通知"});
  }
  EXPECT_EQ(Trace().find(kRightPassword), std::string::npos);
}

TEST_F(DunskPeerTest, WrongPasswordFailsWithAReasonAndNoPassword) {
  SmtpSinkOptions options;
  options.requireAuth = true;
  options.password = kRightPassword;
  SmtpSink sink(options);
  ASSERT_TRUE(sink.Ready());
  MailEnvRecord env = Settings(sink.SmtpPort());
  env.smtpAuth = 1;
  env.authType = 2;
  std::strcpy(env.smtpPassword, kWrongPassword);
  WriteSettings(env);

  EXPECT_EQ(RunDunsk(WriteArgumentFile(sink.SmtpPort(), {})), dunsk::kExitNotSent);
  const std::string trace = Trace();
  EXPECT_NE(trace.find(" NG m1-00000001-1.ini"), std::string::npos) << trace;
  EXPECT_NE(trace.find("reply 535"), std::string::npos) << trace;
  // Neither password, nor the base64 of the PLAIN exchange ("\0watch\0<password>").
  EXPECT_EQ(trace.find(kWrongPassword), std::string::npos) << trace;
  EXPECT_EQ(trace.find(kRightPassword), std::string::npos) << trace;
  EXPECT_EQ(trace.find("AHdhdGNo"), std::string::npos) << trace;
  EXPECT_TRUE(sink.Facts(1).empty());
}

// A server may refuse one recipient of several (a full or unknown mailbox) or the message at the
// end of its data, or drop the connection there: the mail is then not sent, and the trace and the
// standard error say NG with the server's reply, its code and its words, never OK.
TEST_F(DunskPeerTest, ARefusalAtRcptOrAtTheEndOfTheDataIsNeverReportedAsSent) {
  const struct {
    const char* name;
    std::vector<std::string> refuseRcpt;
    std::string dataReply;
    const char* reply;  // in the trace's reason; empty when the server gave none
    const char* event;
  } cases[] = {
      {"bcc-full.ini",
       {"audit@example.jp=452 4.2.2 mailbox full"},
       "",
       "reply 452 4.2.2 mailbox full",
       "rcpt-refused audit@example.jp\n"},
      {"cc-unknown.ini",
       {"copy@example.jp=550 5.1.1 no such user"},
       "",
       "reply 550 5.1.1 no such user",
       "rcpt-refused copy@example.jp\n"},
      {"data-rejected.ini",
       {},
       "554 5.7.1 message refused",
       "reply 554 5.7.1 message refused",
       "data-refused\n"},
      {"data-later.ini",
       {},
       "451 4.3.0 try again later",
       "reply 451 4.3.0 try again later",
       "data-refused\n"},
      {"data-closed.ini", {}, "close", "", "data-closed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpSinkOptions options;
    options.refuseRcpt = c.refuseRcpt;
    options.dataReply = c.dataReply;
    SmtpSink sink(options);
    ASSERT_TRUE(sink.Ready());
    WriteSettings(Settings(sink.SmtpPort()));

    EXPECT_EQ(RunDunsk(WriteArgumentFile(sink.SmtpPort(), {}, c.name)), dunsk::kExitNotSent);
    const std::string trace = Trace();
    const size_t line = trace.find(std::string(" NG ") + c.name);
    ASSERT_NE(line, std::string::npos) << trace;
    EXPECT_EQ(trace.find(std::string(" OK ") + c.name), std::string::npos) << trace;
    const std::string own = trace.substr(line, trace.find('\n', line) - line);
    EXPECT_NE(own.find(c.reply), std::string::npos) << own;
    EXPECT_EQ(sink.Events(), c.event);
    EXPECT_TRUE(sink.Facts(1).empty());
  }
}

TEST_F(DunskPeerTest, StartTlsAndTlsWithTheSitesCertificate) {
  ASSERT_TRUE(Certificates::made);
  const std::string folder = Certificates::Folder();
  WriteConfig(folder + "/ca.pem");
  const struct {
    const char* tls;
    uint8_t sslType;
  } cases[] = {{"starttls", 2}, {"implicit", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tls);
    SmtpSinkOptions options = TlsOptions(c.tls);
    options.requireAuth = true;
    options.password = kRightPassword;
    SmtpSink sink(options);
    ASSERT_TRUE(sink.Ready());
    MailEnvRecord env = Settings(sink.SmtpPort());
    env.smtpAuth = 1;
    env.authType = 3;
    env.smtpSsl = 1;
    env.sslType = c.sslType;
    // Implicit TLS goes to the SSL port; the ordinary port is then one nobody listens on.
    env.smtpSslPort = static_cast<uint32_t>(sink.SmtpPort());
    if (c.sslType == 1) env.smtpPort = 1;
    WriteSettings(env);
    ASSERT_EQ(RunDunsk(WriteArgumentFile(static_cast<int>(env.smtpPort), {})), dunsk::kExitSent)
        << Trace();
    EXPECT_NE(sink.Events().find("auth LOGIN watch"), std::string::npos);
    EXPECT_EQ(sink.Fact(1, "subject"), std::vector<std::string>{"新規アラートデバイスの検知通知"});
  }
}

TEST_F(DunskPeerTest, AnUntrustedCertificateIsNeverAccepted) {
  ASSERT_TRUE(Certificates::made);
  SmtpSink sink(TlsOptions("starttls"));
  ASSERT_TRUE(sink.Ready());
  MailEnvRecord env = Settings(sink.SmtpPort());
  env.smtpAuth = 1;
  env.authType = 2;
  env.smtpSsl = 1;
  env.sslType = 2;
  WriteSettings(env);

  // Without the site's CA file the test authority is unknown: no mail, and the trace says why.
  EXPECT_EQ(RunDunsk(WriteArgumentFile(sink.SmtpPort(), {})), dunsk::kExitNotSent);
  EXPECT_NE(Trace().find(" NG "), std::string::npos);
  EXPECT_TRUE(sink.Facts(1).empty());

  // A CA file that cannot be read is an error, not a reason to skip the check.
  WriteConfig(root_.File("missing-ca.pem"));
  EXPECT_EQ(RunDunsk(WriteArgumentFile(sink.SmtpPort(), {})), dunsk::kExitSettings);
  EXPECT_NE(Trace().find("the CA file cannot be read"), std::string::npos);
}

TEST_F(DunskPeerTest, PopLoginComesBeforeTheMail) {
  const struct {
    uint8_t apop;
    const char* event;
  } cases[] = {{0, "pop-login watch\n"}, {1, "pop-login watch (APOP)\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    SmtpSinkOptions options;
    options.password = kRightPassword;
    options.apop = c.apop == 1;
    SmtpSink sink(options);
    ASSERT_TRUE(sink.Ready());
    MailEnvRecord env = Settings(sink.SmtpPort());
    env.usesPop3 = 1;
    env.popBeforeSmtp = 1;
    env.apop = c.apop;
    std::strcpy(env.pop3Server, "127.0.0.1");
    std::strcpy(env.pop3User, "watch");
    std::strcpy(env.pop3Password, kRightPassword);
    env.pop3Port = static_cast<uint32_t>(sink.PopPort());
    WriteSettings(env);
    ASSERT_EQ(RunDunsk(WriteArgumentFile(sink.SmtpPort(), {})), dunsk::kExitSent) << Trace();
    EXPECT_EQ(sink.Events(), std::string(c.event) + "data 1\n");
  }
}

TEST_F(DunskPeerTest, FilesThatAreNotTheEnginesAreRefused) {
  SmtpSink sink({});
  ASSERT_TRUE(sink.Ready());
  WriteSettings(Settings(sink.SmtpPort()));
  TempDir elsewhere;
  const std::string secret = elsewhere.File("secret.txt");
  WriteWholeFile(secret, "not for mail");
  ::symlink(secret.c_str(), (tmp_ + "/linked.csv").c_str());

  struct Case {
    const char* name;
    std::string argumentFile;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"attachment outside Tmp", WriteArgumentFile(sink.SmtpPort(), {secret}, "a.ini")});
  cases.push_back(
      {"attachment through ..",
       WriteArgumentFile(sink.SmtpPort(), {tmp_ + "/../Install/alert_env.ctl"}, "b.ini")});
  cases.push_back({"attachment that is a link",
                   WriteArgumentFile(sink.SmtpPort(), {tmp_ + "/linked.csv"}, "c.ini")});
  const std::string writable = WriteArgumentFile(sink.SmtpPort(), {}, "d.ini");
  ::chmod(writable.c_str(), 0660);
  cases.push_back({"argument file the group may change", writable});
  const std::string target = WriteArgumentFile(sink.SmtpPort(), {}, "e.ini");
  ::symlink(target.c_str(), (tmp_ + "/f.ini").c_str());
  cases.push_back({"argument file that is a link", tmp_ + "/f.ini"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunDunsk(c.argumentFile), dunsk::kExitArguments);
  }
  EXPECT_TRUE(sink.Facts(1).empty());
  EXPECT_EQ(Trace().find(" OK "), std::string::npos);
}

}  // namespace
}  // namespace kestrin
