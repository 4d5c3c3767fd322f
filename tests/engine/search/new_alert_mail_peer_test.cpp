// The new-alert mail of a search through the real dunsk to a real SMTP server on loopback that
// refuses it, then takes it: a mail not sent is logged with the server's reply and its devices go
// with the next mail, which the server gets once, with them counted.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/probe_faults.h"
#include "engine/core/log.h"
#include "engine/report/mail_send.h"
#include "engine/search/new_alert_delivery.h"
#include "engine/search/search_mails.h"
#include "tests/engine/report/report_fixture.h"
#include "tests/support/smtp_sink.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::SmtpSink;
using testing::SmtpSinkOptions;

constexpr auto kMessageWait = std::chrono::seconds(30);

class NewAlertMailPeerTest : public testing::ReportFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sink_.Ready());
    UseMailer(DUNSK_PATH);
    EngineLogForgetFolder();
    NewAlertMailsResetForTest();
    SearchMailTable = SearchMailDefaults();
  }
  void TearDown() override {
    NewAlertMailsResetForTest();
    EngineLogForgetFolder();
  }

  // The mail settings name the server at `port` of loopback.
  void ServerPort(int port) {
    MailEnvRecord env = Settings();
    std::strcpy(env.smtpServer, "127.0.0.1");
    env.smtpPort = static_cast<uint32_t>(port);
    WriteSettings(env);
  }

  // What a search leaves for its new-alert mail: `devices` new alert devices on the hub
  // 198.18.0.<hub>.
  static PostSearchMails Search(uint32_t devices, uint32_t hub) {
    PostSearchMails mails;
    mails.newAlertNotice = true;
    mails.newAlertDevices = devices;
    if (devices != 0) mails.newAlertHubs.push_back({hub, "198.18.0." + std::to_string(hub)});
    return mails;
  }

  // The new-alert mails' argument files in Tmp: one per mail handed to the mailer.
  size_t MailsStarted() const {
    size_t n = 0;
    for (const std::string& name : TmpFiles()) n += name.rfind("m1-00000001-", 0) == 0 ? 1 : 0;
    return n;
  }

  std::string Log() const { return ReadWholeFile(dir_.File("Log/Holdvane.log")); }

  SmtpSink sink_{{}};
};

// The server refuses the mail at the end of its data (the 500 of the site's server), refuses its
// recipient, or does not listen at all: each search's mail is not sent, the search names it, the
// log has the server's reply, and the devices pile up. The next mail the server takes counts them
// all and says how many came from earlier mails; after it, nothing is sent again.
TEST_F(NewAlertMailPeerTest, DevicesOfAMailNotSentGoWithTheNextMailOnce) {
  SmtpSinkOptions refusingData;
  refusingData.dataReply = "500 5.7.0 no mail from this host";
  SmtpSink dataRefuser(refusingData);
  SmtpSinkOptions refusingRecipient;
  refusingRecipient.refuseRcpt = {"admin@example.jp=550 5.1.1 no such mailbox"};
  SmtpSink recipientRefuser(refusingRecipient);
  int gonePort = 0;
  {
    SmtpSink gone({});
    ASSERT_TRUE(gone.Ready());
    gonePort = gone.SmtpPort();
  }
  ASSERT_TRUE(dataRefuser.Ready());
  ASSERT_TRUE(recipientRefuser.Ready());
  const struct {
    const char* name;
    int port;
    uint32_t devices;
    uint32_t kept;
    const char* reply;  // in the log line
  } refusals[] = {
      {"the data refused", dataRefuser.SmtpPort(), 161, 161,
       "SMTP: Weird server reply, reply 500 5.7.0 no mail from this host"},
      {"the recipient refused", recipientRefuser.SmtpPort(), 1, 162,
       "reply 550 5.1.1 no such mailbox"},
      {"no server", gonePort, 2, 164, "SMTP: Couldn't connect to server"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    ServerPort(r.port);
    EXPECT_EQ(NewAlertMailDeliver(Search(r.devices, 4)), kPhaseNewAlertMail);
    EXPECT_EQ(NewAlertDevicesKept(), r.kept);
    const std::string line = " New-alert mail of " + std::to_string(r.kept) +
                             " new alert devices not sent, they go with the next search's mail: ";
    const size_t at = Log().find(line);
    ASSERT_NE(at, std::string::npos) << Log();
    EXPECT_NE(Log().find(r.reply, at), std::string::npos) << Log().substr(at, 320);
  }
  EXPECT_EQ(dataRefuser.Events(), "data-refused\n");

  // A search without new devices of its own sends those of the mails not sent; the server takes
  // it.
  ServerPort(sink_.SmtpPort());
  EXPECT_EQ(NewAlertMailDeliver(Search(0, 0)), 0u);
  EXPECT_EQ(NewAlertDevicesKept(), 0u);
  const int n = sink_.WaitMessage(kMessageWait);
  ASSERT_NE(n, 0);
  EXPECT_EQ(sink_.Fact(n, "body"),
            (std::vector<std::string>{
                "新規アラートデバイスを下記スイッチングハブ上で検知しました。", "",
                "検知件数：(164)", "検知スイッチングハブ：[198.18.0.4]", "",
                "※前回までの通知メールを送信できなかったため、その新規アラートデバイス 164 "
                "件を含めています。"}));
  EXPECT_NE(Log().find(" New-alert mail sent, with 164 new alert devices of earlier mails that "
                       "were not sent"),
            std::string::npos);

  // Nothing is sent twice: the next search without new devices sends no mail.
  const size_t started = MailsStarted();
  EXPECT_EQ(NewAlertMailDeliver(Search(0, 0)), 0u);
  EXPECT_EQ(MailsStarted(), started);
}

// A mailer that has not ended when the search's end stops waiting for it is followed on: its
// failure is logged when it ends, and its devices go with the next mail; one that went out is
// simply done.
TEST_F(NewAlertMailPeerTest, AMailerStillRunningAtTheSearchsEndIsFollowedOn) {
  SmtpSinkOptions refusing;
  refusing.dataReply = "500 5.7.0 no mail from this host";
  SmtpSink refuser(refusing);
  ASSERT_TRUE(refuser.Ready());
  ServerPort(refuser.SmtpPort());
  EXPECT_EQ(NewAlertMailDeliver(Search(3, 4), std::chrono::milliseconds(0)), 0u);
  EXPECT_EQ(NewAlertDevicesKept(), 0u) << "with the mailer";
  MailChildrenWait();
  NewAlertMailsFollow();
  EXPECT_EQ(NewAlertDevicesKept(), 3u);
  EXPECT_NE(Log().find(" New-alert mail of 3 new alert devices not sent"), std::string::npos);

  ServerPort(sink_.SmtpPort());
  EXPECT_EQ(NewAlertMailDeliver(Search(1, 9), std::chrono::milliseconds(0)), 0u);
  MailChildrenWait();
  NewAlertMailsFollow();
  EXPECT_EQ(NewAlertDevicesKept(), 0u);
  const int n = sink_.WaitMessage(kMessageWait);
  ASSERT_NE(n, 0);
  const std::vector<std::string> body = sink_.Fact(n, "body");
  ASSERT_GE(body.size(), 4u);
  EXPECT_EQ(body[2], "検知件数：(4)");
  EXPECT_EQ(body[3], "検知スイッチングハブ：[198.18.0.4, 198.18.0.9]");
}

}  // namespace
}  // namespace kestrin
