// The hub registration dialog's core: how it opens, how its boxes change the form and which
// controls they enable, every check of a new and an updated hub in its order, and what a
// registration writes into the record, the registration history and the Base folder.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/res_string.h"
#include "manager/dialogs/address_text.h"
#include "manager/dialogs/switch_apply.h"
#include "manager/dialogs/switch_form.h"
#include "tests/manager/dialogs/registration_fixture.h"

namespace kestrin::testing {
namespace {

// The text of a message without a number; 0 stands for no message.
std::u16string Message(uint32_t id) {
  if (id == 0) return {};
  if (id == 2070) return u"検索スイッチングハブ名は、38 文字数（半角文字数）以内に収めて下さい。";
  return std::u16string(ResStringText(id));
}

class SwitchDialogTest : public RegistrationTest {
 protected:
  // A new hub's form for group 1 with a usable name and address.
  SwitchForm NewForm() {
    SwitchForm form = NewSwitchFormOpen(manager.record, -1, 1);
    form.name = u"Core";
    SetAddress(form.address, 198, 18, 0, 10);
    return form;
  }
  static void SetAddress(uint8_t (&octets)[4], uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    octets[0] = a;
    octets[1] = b;
    octets[2] = c;
    octets[3] = d;
  }
  int Apply(SwitchForm& form, DialogRefusal& refusal) {
    return NewSwitchApply(manager, form, 9000, groupId, switchId, refusal);
  }

  int32_t groupId = -7;
  int32_t switchId = -7;
};

TEST_F(SwitchDialogTest, NewFormTakesTheRecordsDefaults) {
  manager.record.snmpRetries = 2;
  manager.record.snmpTimeout = 0;
  std::memset(manager.record.readCommunity, 0, sizeof manager.record.readCommunity);
  SetFieldText(manager.record.writeCommunity, "site-write");
  SwitchForm form = NewSwitchFormOpen(manager.record, 0, 0);
  EXPECT_EQ(form.retries, u"2");
  EXPECT_EQ(form.timeout, u"3");
  EXPECT_EQ(form.readCommunity, u"quorly");
  EXPECT_EQ(form.writeCommunity, u"site-write");
  EXPECT_EQ(form.groups.size(), 2u);
  EXPECT_EQ(form.groupChoice, 0);
  EXPECT_FALSE(form.groupLocked);
  EXPECT_TRUE(form.virtualAllowed);

  manager.record.snmpTimeout = 700;
  form = NewSwitchFormOpen(manager.record, -1, 2);
  EXPECT_EQ(form.timeout, u"7");
  EXPECT_EQ(form.groupChoice, 1);
  EXPECT_TRUE(form.groupLocked);

  // With a virtual hub registered anywhere, no second one can be.
  AddSwitch(1, "Lab", 198, 18, 4, 0).virtualHub = 1;
  EXPECT_FALSE(NewSwitchFormOpen(manager.record, 0, 0).virtualAllowed);
}

TEST_F(SwitchDialogTest, BoxesEnableTheirControlsAndClearWhatTheyCarry) {
  SwitchForm form = NewForm();
  SwitchFormEnables on = SwitchFormEnabled(form);
  EXPECT_TRUE(on.virtualBox && on.snmp && on.collectTraffic && on.healthAlerts);
  EXPECT_FALSE(on.groupCombo || on.mask || on.trafficAlerts || on.healthAlertButton ||
               on.trafficAlertButton);

  SwitchFormCheck(form, kSwitchTrafficBox, true);
  SwitchFormCheck(form, kSwitchTrafficAlertBox, true);
  SwitchFormCheck(form, kSwitchHealthAlertBox, true);
  form.buffer.trafficItems = kTrafficOutErrors;
  form.buffer.healthItems = kHealthCpu;
  form.buffer.mailFlags = kMonitorHealth | kMonitorTraffic;
  on = SwitchFormEnabled(form);
  EXPECT_TRUE(on.trafficAlerts && on.trafficAlertButton && on.healthAlertButton);
  EXPECT_EQ(form.buffer.collectTraffic, 1);
  EXPECT_EQ(form.buffer.alertEnables, kMonitorHealth | kMonitorTraffic);

  // Collection off takes the traffic alerts with it, health alerts stay.
  SwitchFormCheck(form, kSwitchTrafficBox, false);
  EXPECT_FALSE(form.trafficAlerts);
  EXPECT_EQ(form.buffer.collectTraffic, 0);
  EXPECT_EQ(form.buffer.trafficItems, 0);
  EXPECT_EQ(form.buffer.alertEnables, kMonitorHealth);
  EXPECT_EQ(form.buffer.mailFlags, kMonitorHealth);
  EXPECT_EQ(form.buffer.healthItems, kHealthCpu);
  on = SwitchFormEnabled(form);
  EXPECT_FALSE(on.trafficAlerts || on.trafficAlertButton);

  SwitchFormCheck(form, kSwitchHealthAlertBox, false);
  EXPECT_EQ(form.buffer.alertEnables, 0);
  EXPECT_EQ(form.buffer.mailFlags, 0);
  EXPECT_EQ(form.buffer.healthItems, 0);

  // A virtual hub has no agent: the SNMP fields and every alert go, the mask comes.
  SwitchFormCheck(form, kSwitchHealthAlertBox, true);
  SwitchFormCheck(form, kSwitchVirtualBox, true);
  on = SwitchFormEnabled(form);
  EXPECT_TRUE(on.mask);
  EXPECT_FALSE(on.snmp || on.collectTraffic || on.healthAlerts || on.healthAlertButton);
  EXPECT_FALSE(form.healthAlerts);
  EXPECT_EQ(form.buffer.alertEnables, 0);
}

TEST_F(SwitchDialogTest, NewHubIsWrittenIntoTheNextSlotWithItsHistoryAndFolder) {
  AddSwitch(0, "Edge", 198, 18, 1, 1);
  SwitchForm form = NewForm();
  form.retries = u"3";
  form.timeout = u"10";
  form.readCommunity = u"ro-site";
  form.writeCommunity = u"rw-site";
  SwitchFormCheck(form, kSwitchTrafficBox, true);
  SwitchFormCheck(form, kSwitchHealthAlertBox, true);
  form.buffer.healthItems = kHealthTemperature;
  form.buffer.temperatureLimit = 60;
  form.buffer.mailFlags = kMonitorHealth;
  DialogRefusal refusal;
  ASSERT_EQ(Apply(form, refusal), kDialogOk);
  EXPECT_EQ(groupId, 1);
  EXPECT_EQ(switchId, 2);

  const GroupRecord& group = manager.record.groups[0];
  EXPECT_EQ(group.switchCount, 2);
  EXPECT_EQ(manager.record.nextSwitchId, 3);
  const SwitchSlot& slot = group.switches[1];
  const uint8_t address[4] = {198, 18, 0, 10};
  EXPECT_EQ(std::memcmp(slot.address, address, 4), 0);
  const uint8_t noMask[4] = {};
  EXPECT_EQ(std::memcmp(slot.mask, noMask, 4), 0);
  EXPECT_EQ(slot.snmpRetries, 3);
  EXPECT_EQ(slot.snmpTimeout, 1000);
  EXPECT_EQ(slot.switchId, 2);
  EXPECT_EQ(slot.registeredAt, 9000u);
  EXPECT_EQ(slot.addressKey, 0xC612000Au);
  EXPECT_EQ(slot.addressClass, 3);
  EXPECT_EQ(slot.virtualHub, 0);
  EXPECT_EQ(slot.collectTraffic, 1);
  EXPECT_EQ(slot.alertEnables, 1);
  EXPECT_EQ(slot.mailEnables, 1);
  EXPECT_EQ(slot.statusAlertItems, 1);
  EXPECT_EQ(slot.trafficAlertItems, 0);
  EXPECT_EQ(slot.temperatureThreshold, 60);
  EXPECT_EQ(slot.cpuThreshold, 70);
  EXPECT_EQ(slot.memoryThreshold, 70);
  EXPECT_EQ(slot.receivedErrorThreshold, 10);
  EXPECT_EQ(slot.sentDiscardThreshold, 10);
  EXPECT_EQ(slot.receivedBytesThreshold, 5);
  EXPECT_EQ(slot.sentBytesThreshold, 5);
  EXPECT_STREQ(slot.name, "Core");
  EXPECT_STREQ(slot.readCommunity, "ro-site");
  EXPECT_STREQ(slot.writeCommunity, "rw-site");

  // switch_list.reg: 104 bytes; group id, hub id, group time at 8, hub time at 12, names at
  // 24 and 64.
  const std::string list = ReadWholeFile(dir.File("Project/switch_list.reg"));
  ASSERT_EQ(list.size(), 104u);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[2], 2);
  EXPECT_EQ(static_cast<uint8_t>(list[8]) | static_cast<uint8_t>(list[9]) << 8, 1000);
  EXPECT_EQ(static_cast<uint8_t>(list[12]) | static_cast<uint8_t>(list[13]) << 8, 9000);
  EXPECT_EQ(std::string(list.data() + 24), "Group1");
  EXPECT_EQ(std::string(list.data() + 64), "Core");
  EXPECT_TRUE(IsFolder(dir.File("Project/Base/00001/00002")));
}

TEST_F(SwitchDialogTest, RetriesAndTimeOutOutsideTheirRangesAreCorrectedSilently) {
  struct Case {
    std::u16string retries, timeout;
    uint16_t storedRetries, storedTimeout;
  } cases[] = {
      {u"7", u"30", 0, 300}, {u"0", u"3", 0, 300}, {u"3", u"10", 3, 1000},
      {u"", u"", 0, 300},    {u"1", u"2", 1, 300}, {u"2", u"11", 2, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.retries + u"/" + c.timeout));
    manager.record = ControlRecordDefaults(1000);
    SwitchForm form = NewForm();
    form.retries = c.retries;
    form.timeout = c.timeout;
    DialogRefusal refusal;
    ASSERT_EQ(Apply(form, refusal), kDialogOk);
    EXPECT_EQ(manager.record.groups[0].switches[0].snmpRetries, c.storedRetries);
    EXPECT_EQ(manager.record.groups[0].switches[0].snmpTimeout, c.storedTimeout);
    EXPECT_TRUE(refusal.text.empty());
  }
}

TEST_F(SwitchDialogTest, AgentAddressesThatNameNoHostAreRefused) {
  struct Case {
    uint8_t a, b, c, d;
    uint32_t message;
  } cases[] = {
      {10, 255, 255, 255, 2073}, {224, 0, 0, 1, 2072},     {172, 16, 0, 0, 2073},
      {0, 0, 0, 0, 2072},        {240, 1, 2, 3, 2072},     {10, 0, 0, 0, 2073},
      {192, 168, 1, 0, 2073},    {192, 168, 1, 255, 2073}, {172, 16, 255, 255, 2073},
      {10, 1, 0, 0, 0},          {172, 16, 1, 0, 0},       {192, 168, 1, 1, 0},
      {223, 255, 255, 254, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "." + std::to_string(c.b) + "." + std::to_string(c.c) + "." +
                 std::to_string(c.d));
    manager.record = ControlRecordDefaults(1000);
    SwitchForm form = NewForm();
    SetAddress(form.address, c.a, c.b, c.c, c.d);
    DialogRefusal refusal;
    const int result = Apply(form, refusal);
    EXPECT_EQ(refusal.text, Message(c.message));
    if (c.message == 0) {
      EXPECT_EQ(result, kDialogOk);
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(refusal.control, kSwitchAddress);
    const uint8_t zero[4] = {};
    EXPECT_EQ(std::memcmp(form.address, zero, 4), 0);
    EXPECT_EQ(manager.record.groups[0].switchCount, 0);
  }
}

TEST_F(SwitchDialogTest, VirtualHubRangesAreCheckedBeforeTheName) {
  struct Case {
    uint8_t address[4];
    uint8_t mask[4];
    uint32_t message;
    int control;
    bool addressReset, maskReset;
  } cases[] = {
      {{192, 168, 0, 0}, {255, 255, 248, 0}, 2085, kSwitchMask, true, true},  // 2,046 hosts
      {{192, 168, 0, 0}, {255, 255, 252, 0}, 0, 0, false, false},             // 1,022 hosts
      {{198, 18, 3, 7}, {255, 255, 255, 0}, 0, 0, false, false},
      {{255, 255, 255, 255}, {255, 255, 255, 0}, 2073, kSwitchAddress, true, false},
      {{0, 0, 0, 0}, {255, 255, 255, 0}, 2073, kSwitchAddress, true, false},
      {{198, 18, 0, 0}, {0, 0, 0, 0}, 2084, kSwitchMask, false, true},
      {{198, 18, 0, 0}, {255, 255, 255, 255}, 2084, kSwitchMask, false, true},
      {{198, 18, 0, 0}, {255, 0, 255, 0}, 2084, kSwitchMask, false, true},  // not contiguous
      {{10, 1, 0, 0}, {254, 0, 0, 0}, 2073, kSwitchMask, false, true},      // leaves class A
      {{10, 1, 0, 0}, {255, 255, 248, 0}, 2085, kSwitchMask, true, true},
      {{10, 1, 0, 0}, {255, 255, 252, 0}, 0, 0, false, false},
      // No hub of class D or E can be registered, virtual or not: the update form refuses its
      // address, so such a hub could never be changed again.
      {{224, 0, 0, 0}, {255, 255, 255, 0}, 2072, kSwitchAddress, true, false},
      {{240, 1, 2, 0}, {255, 255, 255, 0}, 2072, kSwitchAddress, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    manager.record = ControlRecordDefaults(1000);
    SwitchForm form = NewForm();
    form.name = u"";  // the range is checked first
    SwitchFormCheck(form, kSwitchVirtualBox, true);
    std::memcpy(form.address, c.address, 4);
    std::memcpy(form.mask, c.mask, 4);
    DialogRefusal refusal;
    const int result = Apply(form, refusal);
    if (c.message == 0) {
      // The range is good; the empty name is what stops it now.
      EXPECT_EQ(refusal.text, Message(2069));
      form.name = u"Lab";
      refusal = {};
      ASSERT_EQ(Apply(form, refusal), kDialogOk);
      const SwitchSlot& slot = manager.record.groups[0].switches[0];
      EXPECT_EQ(slot.virtualHub, 1);
      EXPECT_EQ(std::memcmp(slot.mask, c.mask, 4), 0);
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(refusal.text, Message(c.message));
    EXPECT_EQ(refusal.control, c.control);
    const uint8_t zero[4] = {};
    EXPECT_EQ(std::memcmp(form.address, zero, 4) == 0, c.addressReset);
    EXPECT_EQ(std::memcmp(form.mask, zero, 4) == 0, c.maskReset);
  }
}

TEST_F(SwitchDialogTest, FullGroupIsRefusedBeforeAnyOtherCheck) {
  for (int i = 0; i < kMaxSwitchesPerGroup; ++i) {
    AddSwitch(0, ("Hub" + std::to_string(i)).c_str(), 198, 18, 1, static_cast<uint8_t>(i + 1));
  }
  SwitchForm form = NewSwitchFormOpen(manager.record, 0, 0);
  form.name = u"";
  DialogRefusal refusal;
  EXPECT_EQ(Apply(form, refusal), 0);
  EXPECT_EQ(refusal.text,
            u"選択された分類グループへの追加は行えません。\r\n登録可能な上限値に達しています。");
}

TEST_F(SwitchDialogTest, HubNamesAreUniqueWithinTheirGroupOnly) {
  AddSwitch(1, "Edge", 198, 18, 1, 1);
  AddSwitch(0, "Core", 198, 18, 1, 2);
  struct Case {
    std::u16string name;
    uint32_t message;
  } cases[] = {
      {u"EDGE", 0},  // a hub of the other group
      {u"core", 2071},
      {u"", 2069},
      {std::u16string(39, u'h'), 2070},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.name));
    const ControlRecord before = manager.record;
    SwitchForm form = NewForm();
    form.name = c.name;
    DialogRefusal refusal;
    Apply(form, refusal);
    EXPECT_EQ(refusal.text, Message(c.message));
    if (c.message != 0) {
      EXPECT_EQ(refusal.control, kSwitchNameEdit);
      EXPECT_TRUE(form.name.empty());
      EXPECT_EQ(std::memcmp(&before, &manager.record, sizeof before), 0);
    }
    manager.record = before;
  }
  SwitchForm form = NewForm();
  form.name = std::u16string(39, u'h');
  DialogRefusal refusal;
  Apply(form, refusal);
  EXPECT_EQ(refusal.text, u"検索スイッチングハブ名は、38 文字数（半角文字数）以内に収めて下さい。");
}

TEST_F(SwitchDialogTest, LongCommunitiesAreRefusedReadFirst) {
  SwitchForm form = NewForm();
  form.readCommunity = std::u16string(23, u'r');
  form.writeCommunity = std::u16string(23, u'w');
  DialogRefusal refusal;
  EXPECT_EQ(Apply(form, refusal), 0);
  EXPECT_EQ(refusal.control, kSwitchReadCommunityEdit);
  EXPECT_EQ(refusal.text, u"コミュニティ名称は、22 文字数（半角文字数）以内に収めて下さい。");
  EXPECT_TRUE(form.readCommunity.empty());

  form.readCommunity = std::u16string(22, u'r');
  refusal = {};
  EXPECT_EQ(Apply(form, refusal), 0);
  EXPECT_EQ(refusal.control, kSwitchWriteCommunityEdit);
  EXPECT_TRUE(form.writeCommunity.empty());

  form.writeCommunity = std::u16string(22, u'w');
  refusal = {};
  EXPECT_EQ(Apply(form, refusal), kDialogOk);
  EXPECT_EQ(FieldText(manager.record.groups[0].switches[0].readCommunity), std::string(22, 'r'));
}

TEST_F(SwitchDialogTest, UpdateFormShowsTheStoredHub) {
  SwitchSlot& stored = AddSwitch(1, "Edge", 198, 18, 1, 1);
  stored.collectTraffic = 1;
  stored.alertEnables = kMonitorTraffic;
  stored.trafficAlertItems = kTrafficInOctets;
  stored.receivedBytesThreshold = 300;
  stored.mask[0] = 255;  // a mask is not shown for a hub with an agent
  SwitchForm form;
  uint16_t group = 0;
  ASSERT_TRUE(UpdateSwitchFormOpen(manager.record, stored.switchId, form, group));
  EXPECT_EQ(group, 2);
  EXPECT_EQ(form.name, u"Edge");
  EXPECT_EQ(form.retries, u"2");
  EXPECT_EQ(form.timeout, u"5");
  EXPECT_EQ(form.readCommunity, u"public");
  EXPECT_EQ(form.mask[0], 0);
  EXPECT_TRUE(form.collectTraffic);
  EXPECT_TRUE(form.trafficAlerts);
  EXPECT_FALSE(form.healthAlerts);
  EXPECT_EQ(form.buffer.rxByteLimit, 300);
  const SwitchFormEnables on = SwitchFormEnabled(form);
  EXPECT_FALSE(on.virtualBox || on.groupCombo || on.address || on.mask);
  EXPECT_TRUE(on.snmp && on.trafficAlerts && on.trafficAlertButton && !on.healthAlertButton);

  EXPECT_FALSE(UpdateSwitchFormOpen(manager.record, 99, form, group));
}

TEST_F(SwitchDialogTest, UpdateRewritesTheSettingsAndKeepsIdentityMaskTimeAndKind) {
  SwitchSlot& stored = AddSwitch(0, "Lab", 198, 18, 4, 0);
  stored.virtualHub = 1;
  stored.mask[0] = stored.mask[1] = stored.mask[2] = 255;
  AddSwitch(0, "Core", 198, 18, 1, 2);
  const SwitchSlot before = stored;
  SwitchForm form;
  uint16_t group = 0;
  ASSERT_TRUE(UpdateSwitchFormOpen(manager.record, before.switchId, form, group));
  EXPECT_TRUE(form.virtualHub);
  EXPECT_EQ(form.mask[2], 255);
  EXPECT_FALSE(SwitchFormEnabled(form).snmp);

  form.name = u"Lab 2";
  form.retries = u"9";
  form.readCommunity = u"other";
  form.address[3] = 99;  // the address cannot change here
  DialogRefusal refusal;
  ASSERT_EQ(UpdateSwitchApply(manager, form, refusal), kDialogOk);
  const SwitchSlot& slot = manager.record.groups[0].switches[0];
  EXPECT_STREQ(slot.name, "Lab 2");
  EXPECT_EQ(slot.snmpRetries, 0);
  EXPECT_STREQ(slot.readCommunity, "other");
  EXPECT_EQ(slot.address[3], 0);
  EXPECT_EQ(std::memcmp(slot.mask, before.mask, 4), 0);
  EXPECT_EQ(slot.switchId, before.switchId);
  EXPECT_EQ(slot.registeredAt, before.registeredAt);
  EXPECT_EQ(slot.virtualHub, 1);
  EXPECT_EQ(manager.record.nextSwitchId, 3);
  EXPECT_FALSE(FileExists(dir.File("Project/switch_list.reg")));
}

TEST_F(SwitchDialogTest, RefusedUpdateShowsTheStoredValueAgain) {
  const SwitchSlot& stored = AddSwitch(0, "Edge", 198, 18, 1, 1);
  AddSwitch(0, "Core", 198, 18, 1, 2);
  SwitchForm form;
  uint16_t group = 0;
  ASSERT_TRUE(UpdateSwitchFormOpen(manager.record, stored.switchId, form, group));
  const ControlRecord before = manager.record;

  form.name = u"CORE";
  DialogRefusal refusal;
  EXPECT_EQ(UpdateSwitchApply(manager, form, refusal), 0);
  EXPECT_EQ(refusal.text, Message(2071));
  EXPECT_EQ(form.name, u"Edge");

  form.name = u"edge";  // its own name in another case
  form.writeCommunity = std::u16string(30, u'w');
  refusal = {};
  EXPECT_EQ(UpdateSwitchApply(manager, form, refusal), 0);
  EXPECT_EQ(refusal.text, u"コミュニティ名称は、22 文字数（半角文字数）以内に収めて下さい。");
  EXPECT_EQ(form.writeCommunity, u"private");
  EXPECT_EQ(std::memcmp(&before, &manager.record, sizeof before), 0);

  refusal = {};
  EXPECT_EQ(UpdateSwitchApply(manager, form, refusal), kDialogOk);
  EXPECT_STREQ(manager.record.groups[0].switches[0].name, "edge");
}

// A text pasted into an address field fills all four octets only when it is a whole dotted
// address; anything else leaves them as they were.
TEST(AddressTextTest, OnlyAWholeDottedAddressFillsTheOctets) {
  const struct Case {
    const char16_t* text;
    bool taken;
    uint8_t octets[4];
  } cases[] = {
      {u"198.18.40.1", true, {198, 18, 40, 1}},
      {u" 198.18.0.255\n", true, {198, 18, 0, 255}},
      {u"0.0.0.0", true, {0, 0, 0, 0}},
      {u"010.001.1.1", true, {10, 1, 1, 1}},
      {u"198.18.40", false, {}},
      {u"198.18.40.1.5", false, {}},
      {u"198.18.40.256", false, {}},
      {u"198..40.1", false, {}},
      {u"198.18.40.1000", false, {}},
      {u"198.18.4O.1", false, {}},
      {u"-1.18.40.1", false, {}},
      {u"198", false, {}},
      {u"", false, {}},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(n);
    const Case& c = cases[n];
    uint8_t octets[4] = {7, 7, 7, 7};
    EXPECT_EQ(AddressTextOctets(c.text, octets), c.taken);
    const uint8_t* expected = c.octets;
    const uint8_t kept[4] = {7, 7, 7, 7};
    if (!c.taken) expected = kept;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(octets[i], expected[i]) << i;
  }
}

}  // namespace
}  // namespace kestrin::testing
