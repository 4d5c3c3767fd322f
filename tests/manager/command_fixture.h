#pragma once
// A manager for the command tests: a fake screen, the settings record of a first start (two
// groups) in memory, an installation folder for KestrinBase.ctl, and the engine's slot in a run
// folder of the test's own, so that every request the commands send can be read back.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/control_file.h"
#include "common/control_record.h"
#include "common/mailslot_message.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "platform/run_folder.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

class CommandTest : public ::testing::Test {
 protected:
  CommandTest() : runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  void SetUp() override {
    ASSERT_EQ(::mkdir(dir.File("Install").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("Project").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("Devs").c_str(), 0700), 0);
    manager.folders.settings.install = platform::Utf8ToUtf16(dir.File("Install"));
    manager.folders.settings.project = platform::Utf8ToUtf16(dir.File("Project"));
    manager.folders.devs = platform::Utf8ToUtf16(dir.File("Devs"));
    manager.folders.help = platform::Utf8ToUtf16(dir.File("Install/help"));
    manager.record = ControlRecordDefaults(1000);
    manager.view = ViewStateDefaults();
    manager.link.engineStatus = kEnginePresent | kEngineReady;
    uint32_t error = 0;
    ASSERT_EQ(MailslotCreate(MailslotOwner::kEngine, engineSlot, &error), 0);
  }

  // Every request the engine's slot holds, in order of sending.
  std::vector<MailslotMessage> Requests() {
    std::vector<MailslotMessage> requests;
    MailslotMessage message{};
    uint32_t error = 0;
    while (MailslotRead(engineSlot, message, 0, nullptr, &error) == 0) requests.push_back(message);
    return requests;
  }

  static std::string Code(const MailslotMessage& message) {
    return std::string(&message.letter, strnlen(&message.letter, 4));
  }
  static uint16_t Word(const MailslotMessage& message, size_t offset) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&message);
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
  }

  // The settings file as written, or a zeroed record when there is none.
  ControlRecord FileRecord() {
    ControlRecord record{};
    uint32_t error = 0;
    ControlFileLoad(dir.File("Install/KestrinBase.ctl"), record, &error);
    return record;
  }
  bool FileWritten() { return FileExists(dir.File("Install/KestrinBase.ctl")); }
  // A folder in place of the settings file: every write of it fails.
  void SettingsFileUnwritable() {
    ::unlink(dir.File("Install/KestrinBase.ctl").c_str());
    ASSERT_EQ(::mkdir(dir.File("Install/KestrinBase.ctl").c_str(), 0700), 0);
  }

  // What dialog 404 does on OK: a new group in the next slot with the next id.
  static void AddGroup(ControlRecord& record, const char* name) {
    GroupRecord& group = record.groups[record.groupCount];
    group = GroupRecord{};
    group.groupId = record.nextGroupId++;
    std::strcpy(group.name, name);
    ++record.groupCount;
  }
  // What dialog 408 does on OK: a new hub in the group at `index`, with the next id.
  static uint16_t AddSwitch(ControlRecord& record, int index, const uint8_t (&address)[4]) {
    GroupRecord& group = record.groups[index];
    SwitchSlot& slot = group.switches[group.switchCount++];
    slot = SwitchSlotDefaults();
    std::memcpy(slot.address, address, 4);
    slot.addressClass = address[0] < 128 ? 1 : address[0] < 192 ? 2 : address[0] < 224 ? 3 : 4;
    slot.switchId = record.nextSwitchId++;
    std::snprintf(slot.name, sizeof slot.name, "hub%u", slot.switchId);
    return slot.switchId;
  }

  TempDir dir;
  ScopedEnv runFolder;
  FakeManagerUi ui;
  Manager manager{ui};
  platform::MailslotReceiver engineSlot;
};

}  // namespace kestrin::testing
