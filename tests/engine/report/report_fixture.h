#pragma once
// An installation for the report and mail tests: the engine's folders in a temp folder, a
// configuration that names them and the mailer (a recording stand-in, or the real dunsk), the
// mail settings, and helpers that read what the mails left in Tmp.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/mail_env.h"
#include "engine/core/folders.h"
#include "engine/core/search_counters.h"
#include "engine/core/settings.h"
#include "engine/core/switch_table.h"
#include "engine/report/mail_send.h"
#include "platform/codepage.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

inline std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

class ReportFixture : public ::testing::Test {
 protected:
  ReportFixture() {
    for (const char* name : {"Install", "Project", "Project/Devs", "Tmp", "Log"}) {
      ::mkdir(dir_.File(name).c_str(), 0770);
    }
    Folders = EngineFolders{};
    Folders.install = platform::Utf8ToUtf16(dir_.File("Install"));
    Folders.project = platform::Utf8ToUtf16(dir_.File("Project"));
    Folders.devs = platform::Utf8ToUtf16(dir_.File("Project/Devs"));
    Folders.tmp = platform::Utf8ToUtf16(dir_.File("Tmp"));
    // A mailer that notes each start's arguments.
    WriteWholeFile(dir_.File("mailer"), "#!/bin/sh\necho \"$@\" >> " + dir_.File("starts") + "\n");
    ::chmod(dir_.File("mailer").c_str(), 0700);
    UseMailer(dir_.File("mailer"));
    SwitchCount = 0;
    std::memset(&SearchCounts, 0, sizeof SearchCounts);
    std::memset(&EngineSettings, 0, sizeof EngineSettings);
  }
  ~ReportFixture() override {
    MailChildrenWait();
    Folders = EngineFolders{};
    SwitchCount = 0;
  }

  void UseMailer(const std::string& path) {
    WriteWholeFile(config_,
                   EngineConfigText(dir_.File("Install"), dir_.File("Project"), dir_.File("Log")) +
                       "Mailer = " + path + "\n");
  }

  // alert_env.ctl with a server, sender, recipient, one CC and one BCC.
  static MailEnvRecord Settings() {
    MailEnvRecord env = MailEnvDefaults();
    std::strcpy(env.smtpServer, "mail.example.jp");
    std::strcpy(env.sender, "watch@example.jp");
    std::strcpy(env.recipient, "admin@example.jp");
    std::strcpy(env.ccBcc, "$1$,copy@example.jp$2$,audit@example.jp$9$,");
    return env;
  }
  void WriteSettings(const MailEnvRecord& env) {
    ASSERT_EQ(MailEnvWrite(dir_.File("Install/alert_env.ctl"), env, nullptr), 0);
  }

  // The names of the files in Tmp, sorted.
  std::vector<std::string> TmpFiles() const {
    std::vector<std::string> names;
    DIR* folder = ::opendir(dir_.File("Tmp").c_str());
    if (folder == nullptr) return names;
    while (dirent* entry = ::readdir(folder)) {
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string TmpFile(const std::string& name) const {
    return ReadWholeFile(dir_.File("Tmp/" + name));
  }

  // The mailer's starts so far, one line each ("-CD <path>").
  std::string Starts() {
    MailChildrenWait();
    return FileExists(dir_.File("starts")) ? ReadWholeFile(dir_.File("starts")) : std::string();
  }

  TempDir dir_;
  std::string config_ = dir_.File("kestrin.conf");
  ScopedEnv env_{"KESTRIN_CONFIG", config_};
};

}  // namespace kestrin::testing
