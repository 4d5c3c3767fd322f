#pragma once
// A manager for the registration dialogs' tests: a fake screen, a first-start settings record
// (groups "Group1" and "Group2") and the data and Base folders of a temporary folder, so that the
// registration histories and the folders a registration creates can be looked at.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "common/control_record.h"
#include "common/text_field.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(dir.File("Project").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("Project/Base").c_str(), 0700), 0);
    manager.folders.settings.project = platform::Utf8ToUtf16(dir.File("Project"));
    manager.folders.base = platform::Utf8ToUtf16(dir.File("Project/Base"));
    manager.record = ControlRecordDefaults(1000);
  }

  // A hub as the registration leaves it, added at the end of group `g`.
  SwitchSlot& AddSwitch(int g, const char* name, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    GroupRecord& group = manager.record.groups[g];
    SwitchSlot& slot = group.switches[group.switchCount++];
    slot = SwitchSlotDefaults();
    slot.address[0] = a;
    slot.address[1] = b;
    slot.address[2] = c;
    slot.address[3] = d;
    slot.switchId = manager.record.nextSwitchId++;
    slot.registeredAt = 5000u + slot.switchId;
    slot.snmpRetries = 2;
    slot.snmpTimeout = 500;
    SetFieldText(slot.name, name);
    SetFieldText(slot.readCommunity, "public");
    SetFieldText(slot.writeCommunity, "private");
    return slot;
  }

  bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  TempDir dir;
  FakeManagerUi ui;
  Manager manager{ui};
};

}  // namespace kestrin::testing
