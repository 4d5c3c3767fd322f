#pragma once
// What the server-monitor tests share: a Devs folder of their own, turns of a millisecond,
// settings and name files written as the manager writes them, the mails the monitors hand over,
// and an end that stops every monitor by taking its settings file away.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/device_name_record.h"
#include "common/mail_settings.h"
#include "common/stored_data.h"
#include "engine/core/folders.h"
#include "engine/search/monitor_mails.h"
#include "engine/search/monitor_slots.h"
#include "engine/search/server_monitor.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

struct MailSeen {
  std::string kind;  // "server" or "resource"
  std::string hostText;
  std::string settings;
  std::vector<std::string> lines;
  DeviceEntry device{};
};

inline std::mutex mailsMutex;
inline std::vector<MailSeen> mailsSeen;

class MonitorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolders_ = Folders;
    Folders.devs = platform::Utf8ToUtf16(devs_.Path());
    MonitorTurnMs = 1;
    MonitorSlotsClear();
    MonitorMailTable.serverStateMail = [](std::string_view host, std::string_view settings,
                                          std::span<const std::string> lines) {
      std::lock_guard lock(mailsMutex);
      mailsSeen.push_back({"server",
                           std::string(host),
                           std::string(settings),
                           std::vector<std::string>(lines.begin(), lines.end()),
                           {}});
    };
    MonitorMailTable.remoteResourceMail = [](std::string_view settings, const DeviceEntry& d) {
      std::lock_guard lock(mailsMutex);
      mailsSeen.push_back({"resource", {}, std::string(settings), {}, d});
    };
    std::lock_guard lock(mailsMutex);
    mailsSeen.clear();
  }

  void TearDown() override {
    // Every monitor ends at its next reread once its settings file is gone.
    for (const std::string& file : settingsFiles_) std::remove(file.c_str());
    EXPECT_TRUE(MonitorsWaitEnded(std::chrono::seconds(20)));
    MonitorMailTable = MonitorMailDefaults();
    MonitorTurnMs = kMonitorTurnMs;
    Folders = savedFolders_;
  }

  static std::vector<uint8_t> Mac(int n) {
    return {0x02, 0x00, 0x5E, 0x10, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  }
  static std::string MacText(const std::vector<uint8_t>& mac) {
    unsigned char m[6];
    std::memcpy(m, mac.data(), 6);
    return DeviceFileName(m, "");
  }

  // A settings file as the manager writes it, under `fileName` (default: the MAC's own name).
  std::string Settings(const std::vector<uint8_t>& mac, uint32_t deviceId, uint8_t present = 1,
                       std::string fileName = {}, const char* address = "127.0.0.1") {
    DeviceMailSettings s{};
    s.header.present = present;
    s.header.deviceId = deviceId;
    std::memcpy(s.header.mac, mac.data(), 6);
    std::strcpy(s.header.addressText, address);
    s.hasBlock[1] = true;
    s.blocks[1].title = "resources";
    if (fileName.empty()) fileName = MacText(mac) + ".mail.srv";
    const std::string path = devs_.File(fileName);
    EXPECT_EQ(DeviceMailSettingsWrite(PathArg(path), s, nullptr), 0);
    settingsFiles_.push_back(path);
    return path;
  }

  // The device's name record, as the manager's dialogs leave it.
  std::string Name(const std::vector<uint8_t>& mac, const DeviceNameRecord& record) {
    const std::string path = devs_.File(MacText(mac) + ".name.dev");
    WriteWholeFile(path, std::string(reinterpret_cast<const char*>(&record), sizeof record));
    return path;
  }

  static DeviceNameRecord ReadName(const std::string& path) {
    DeviceNameRecord record{};
    EXPECT_EQ(DeviceNameRead(PathArg(path), record, nullptr), 0);
    return record;
  }

  static std::vector<MailSeen> Mails() {
    std::lock_guard lock(mailsMutex);
    return mailsSeen;
  }

  TempDir devs_;
  std::vector<std::string> settingsFiles_;
  EngineFolders savedFolders_;
};

}  // namespace kestrin::testing
