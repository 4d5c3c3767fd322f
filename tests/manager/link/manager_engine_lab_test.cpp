// The manager's core with the real engine on the test network and a real SMTP server in the
// engine's namespace: the first search finds the five hosts of a virtual hub's subnet, new alert
// devices all, and the server refuses their mail with a 500. The engine's log gives the server's
// reply, the manager's message log and its search-result box name the mail not sent; the next
// search, which finds no new device, sends the five once the server takes mail, and the one after
// it sends nothing.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/control_file.h"
#include "common/control_record.h"
#include "common/mail_env.h"
#include "common/probe_faults.h"
#include "manager/link/engine_commands.h"
#include "manager/link/init_instance.h"
#include "manager/link/progress_dialog.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "platform/run_folder.h"
#include "tests/lab/lab.h"
#include "tests/lab/lab_fixture.h"
#include "tests/lab/lab_process.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/smtp_sink.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::FakeManagerUi;
using testing::ReadWholeFile;
using testing::ScopedEnv;
using testing::SmtpSink;
using testing::SmtpSinkOptions;
using testing::WriteWholeFile;

const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";
constexpr char16_t kMailNotSent[] =
    u"スイッチングハブ検索処理は終了しましたが、次の処理が実行できませんでした：新規アラートデバ"
    u"イスの通知メールの送信";

// The engine at .1, a switch without an agent at .2, registered as a virtual hub, five hosts.
lab::LabSpec VirtualHubLab() {
  lab::SwitchSpec hub;
  hub.subnet = "198.18.66.0/28";
  hub.snmp.reset();
  hub.hosts = lab::HostRange("198.18.66.3", 5);
  lab::LabSpec spec;
  spec.switches = {hub};
  spec.teachSwitches = false;
  return spec;
}

// One group with the switch as a virtual hub; the ICMP phase and the new-alert notice on, every
// other search condition and notice off.
ControlRecord Settings() {
  ControlRecord settings{};
  settings.groupCount = 1;
  settings.snmpTimeout = 500;
  for (size_t offset = 32; offset <= 57; ++offset) {
    reinterpret_cast<uint8_t*>(&settings)[offset] = kOptionOff;
  }
  settings.pingSearch = kOptionOn;
  settings.notifyNewAlerts = kOptionOn;
  settings.probeBurstSize = 1;
  settings.probeBurstPauseMs = 1;
  GroupRecord& group = settings.groups[0];
  group.groupId = 1;
  group.switchCount = 1;
  std::strcpy(group.name, "Group1");
  SwitchSlot& slot = group.switches[0];
  const uint8_t address[4] = {198, 18, 66, 2}, mask[4] = {255, 255, 255, 240};
  std::memcpy(slot.address, address, 4);
  std::memcpy(slot.mask, mask, 4);
  slot.switchId = 1;
  slot.virtualHub = 1;
  std::strcpy(slot.name, "lab hub");
  return settings;
}

class ManagerEngineLabTest : public lab::LabTest {
 protected:
  void SetUp() override {
    lab::LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    network = std::make_unique<lab::Lab>(VirtualHubLab());
    for (const char* folder : {"run", "Install", "Project", "Project/Devs", "Log"}) {
      ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0770), 0) << folder;
    }
    WriteWholeFile(
        dir.File("kestrin.conf"),
        testing::EngineConfigText(dir.File("Install"), dir.File("Project"), dir.File("Log")) +
            "Mailer = " DUNSK_PATH "\n");
    uint32_t error = 0;
    ASSERT_EQ(ControlFileWrite(dir.File("Install/KestrinBase.ctl"), Settings(), &error), 0);
    config = std::make_unique<ScopedEnv>("KESTRIN_CONFIG", dir.File("kestrin.conf"));
    runFolder = std::make_unique<ScopedEnv>(platform::kRunFolderEnvVar, dir.File("run"));
  }

  void TearDown() override {
    if (manager) CleanupInstance(*manager);
    if (engine > 0) {
      ::kill(engine, SIGKILL);
      ::waitpid(engine, nullptr, 0);
    }
  }

  // A mail server in the engine's namespace, which the mail settings then name.
  std::unique_ptr<SmtpSink> Server(const std::string& dataReply) {
    SmtpSinkOptions options;
    options.netns = network->EngineNamespace();
    options.dataReply = dataReply;
    auto server = std::make_unique<SmtpSink>(options);
    if (!server->Ready()) return server;
    MailEnvRecord env = MailEnvDefaults();
    std::strcpy(env.smtpServer, "127.0.0.1");
    env.smtpPort = static_cast<uint32_t>(server->SmtpPort());
    std::strcpy(env.sender, "watch@example.jp");
    std::strcpy(env.recipient, "admin@example.jp");
    EXPECT_EQ(MailEnvWrite(dir.File("Install/alert_env.ctl"), env, nullptr), 0);
    return server;
  }

  // The engine in the lab's engine namespace, and the manager once the engine is ready.
  void Start() {
    std::string error;
    engine = lab::SpawnProcess(
        {"ip", "netns", "exec", network->EngineNamespace(), kHoldvane},
        {"KESTRIN_CONFIG=" + dir.File("kestrin.conf"), "KESTRIN_RUN_DIR=" + dir.File("run")}, -1,
        -1, false, &error);
    ASSERT_GT(engine, 0) << error;
    manager = std::make_unique<Manager>(ui);
    ASSERT_TRUE(
        ui.RunUntil([&] { return testing::FileExists(dir.File("Install/EngSignal.ctl")); }, 30s))
        << ReadWholeFile(dir.File("Log/Holdvane.log"));
    ASSERT_EQ(InitInstance(*manager), 0);
    ASSERT_NE(manager->link.engineStatus & kEngineReady, 0u);
  }

  // A manual search from the manager's command to its result box; the box's text.
  std::u16string Search() {
    const size_t boxes = ui.boxes.size();
    ui.log.clear();
    EXPECT_EQ(ManualSearchCommand(*manager, false), kProgressDone);
    EXPECT_TRUE(ui.RunUntil([&] { return ui.boxes.size() > boxes; }, 20s));
    return ui.boxes.size() > boxes ? ui.boxes.back().text : std::u16string();
  }

  bool Logged(std::u16string_view start) const {
    const std::vector<std::u16string> log = ui.LogTexts();
    return std::any_of(log.begin(), log.end(),
                       [start](const std::u16string& line) { return line.starts_with(start); });
  }

  // The new-alert mails handed to the mailer: their argument files in Tmp.
  size_t NewAlertMails() const {
    size_t n = 0;
    DIR* tmp = ::opendir(dir.File("Tmp").c_str());
    while (dirent* entry = tmp != nullptr ? ::readdir(tmp) : nullptr) {
      n += std::string_view(entry->d_name).starts_with("m1-00000001-") ? 1 : 0;
    }
    if (tmp != nullptr) ::closedir(tmp);
    return n;
  }

  testing::TempDir dir;
  std::unique_ptr<lab::Lab> network;
  std::unique_ptr<ScopedEnv> config;
  std::unique_ptr<ScopedEnv> runFolder;
  FakeManagerUi ui;
  std::unique_ptr<Manager> manager;
  pid_t engine = -1;
};

TEST_F(ManagerEngineLabTest, ANewAlertMailTheServerRefusedIsToldAndSentWithTheNextSearch) {
  std::unique_ptr<SmtpSink> refuser = Server("500 5.7.0 no mail from this host");
  ASSERT_TRUE(refuser->Ready());
  Start();
  if (HasFatalFailure()) return;

  // The first search: five new alert devices, their mail refused.
  std::u16string box = Search();
  EXPECT_EQ(manager->link.searchCounters.newAlertDevices, 5u);
  EXPECT_EQ(manager->link.searchFailedPhases, kPhaseNewAlertMail);
  EXPECT_TRUE(Logged(kMailNotSent));
  EXPECT_TRUE(box.starts_with(kMailNotSent)) << platform::Utf16ToUtf8(box);
  EXPECT_EQ(ui.boxes.back().kind, MessageKind::kWarning);
  EXPECT_EQ(refuser->Events(), "data-refused\n");
  const std::string engineLog = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(engineLog.find(" New-alert mail of 5 new alert devices not sent, they go with the next "
                           "search's mail: SMTP: Weird server reply, reply 500 5.7.0 no mail from "
                           "this host"),
            std::string::npos)
      << engineLog;

  // The server takes mail now: the next search, which finds no new device, sends the five.
  std::unique_ptr<SmtpSink> server = Server("");
  ASSERT_TRUE(server->Ready());
  box = Search();
  EXPECT_EQ(manager->link.searchCounters.newAlertDevices, 0u);
  EXPECT_EQ(manager->link.searchFailedPhases, 0u);
  EXPECT_TRUE(Logged(u"スイッチングハブ検索処理を完了しました。"));
  EXPECT_FALSE(box.starts_with(kMailNotSent));
  const int n = server->WaitMessage(30s);
  ASSERT_NE(n, 0);
  const std::vector<std::string> body = server->Fact(n, "body");
  ASSERT_GE(body.size(), 6u);
  EXPECT_EQ(body[2], "検知件数：(5)");
  EXPECT_EQ(body[3], "検知スイッチングハブ：[198.18.66.2]");
  EXPECT_EQ(body[5],
            "※前回までの通知メールを送信できなかったため、その新規アラートデバイス 5 件を含めて"
            "います。");

  // A mail that went out is never sent again.
  const size_t mails = NewAlertMails();
  EXPECT_EQ(mails, 2u);
  Search();
  EXPECT_EQ(manager->link.searchFailedPhases, 0u);
  EXPECT_EQ(NewAlertMails(), mails);
}

}  // namespace
}  // namespace kestrin
