// What a device's system description makes of it, and which devices the SNMP phase asks, without
// a network.

#include "engine/device_poll/device_sysdescr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/device_poll/snmp_probe_pass.h"
#include "engine/snmp/agent_vendor.h"

namespace kestrin {
namespace {

TEST(DeviceSysDescrClassifyTest, ClassifiesAsTheDescriptionSays) {
  const struct {
    const char* name;
    const char* text;
    uint8_t typeBefore, subtypeBefore;
    uint8_t type, subtype, role, classCode, source;
  } cases[] = {
      {"windows 7", "Hardware: x86 Family 6 - Software: Windows Version 6.1 (Build 7601)", 0, 0, 2,
       11, 1, 0, 0},
      {"windows 2003", "Hardware: x86 - Software: Windows Version 5.2 (Build 3790)", 0, 0, 2, 9, 1,
       0, 0},
      {"windows 10", "Hardware: Intel64 - Software: Windows Version 10.0 (Build 19045)", 3, 0, 2,
       18, 1, 0, 0},
      {"windows 2000", "Software: Windows Version 5.0 (Build 2195)", 0, 0, 2, 7, 1, 0, 0},
      {"windows 5.x unknown", "Software: Windows Version 5.7", 0, 0, 2, 254, 1, 0, 0},
      {"windows 8.1", "Software: Windows Version 6.3 (Build 9600)", 0, 0, 2, 15, 1, 0, 0},
      {"windows 6.x unknown", "Software: Windows Version 6.9", 0, 0, 2, 255, 1, 0, 0},
      {"windows nt 4", "Software: Windows NT Version 4.0", 0, 0, 2, 6, 1, 0, 0},
      {"windows version 2", "Software: Windows Version 2.0", 0, 0, 2, 253, 1, 0, 0},
      {"windows, no version", "Hardware: ARM - Software: Windows CE", 0, 0, 2, 0, 0, 0, 0},
      {"windows, version before the word", "Version 6.1 of Windows", 0, 0, 2, 0, 0, 0, 0},
      {"windows, sub-type already known", "Software: Windows Version 6.1", 3, 13, 2, 13, 0, 0, 0},
      // The digits after "VERSION" are read only while the text lasts.
      {"windows, text ends after the word", "Windows Version", 0, 0, 2, 253, 1, 0, 0},
      {"windows, text ends after the major digit", "Windows Version 5", 0, 0, 2, 254, 1, 0, 0},
      {"windows, text ends after the dot", "Windows Version 6.", 0, 0, 2, 255, 1, 0, 0},
      {"cisco in lower case", "cisco IOS Software, C2960 Software, Version 15.0(2)SE11", 3, 0, 15,
       1, 0, kVendorCisco, 1},
      {"cisco on a server-information host", "Cisco IOS Software", 1, 13, 1, 13, 0, 0, 0},
      {"allied telesis", "Allied Telesis AT-x510-28GTX version 5.4.7", 0, 0, 15, 1, 0,
       kVendorAllied, 1},
      {"centrecom is no device maker here", "CentreCOM 8724SL", 0, 0, 0, 0, 0, 0, 0},
      {"yamaha alone", "YAMAHA", 0, 0, 15, 1, 0, kVendorYamaha, 1},
      {"yamaha with a model", "YAMAHA RTX1210", 0, 0, 0, 0, 0, 0, 0},
      {"buffalo alone", "Buffalo", 0, 0, 15, 1, 0, kVendorBuffalo, 1},
      {"linux with netbios names", "Linux labhost 6.1.0-18-amd64 #1 SMP x86_64", 3, 0, 10, 4, 31, 0,
       3},
      {"linux without", "Linux labhost 6.1.0-18-amd64 #1 SMP x86_64", 0, 0, 10, 4, 0, 0, 3},
      {"linux not at the start", "Embedded Linux 4.19", 0, 0, 0, 0, 0, 0, 0},
      {"a printer is left to the printer poll", "RICOH MP C3004ex", 0, 0, 0, 0, 0, 0, 0},
      {"a unix host is left alone", "Linux labhost", 10, 1, 10, 1, 0, 0, 0},
      {"empty", "", 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceEntry device{};
    device.type = c.typeBefore;
    device.subtype = c.subtypeBefore;
    DeviceSysDescrClassify(device, c.text);
    EXPECT_EQ(device.type, c.type);
    EXPECT_EQ(device.subtype, c.subtype);
    EXPECT_EQ(device.role, c.role);
    EXPECT_EQ(device.classCode, c.classCode);
    EXPECT_EQ(device.descriptionSource, c.source);
  }
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(DeviceSysDescrTextTest, KeepsTheTextOnOneLineWithoutLeadingBlanks) {
  using platform::SnmpSyntax;
  const struct {
    const char* name;
    platform::SnmpValue value;
    std::string text;
  } cases[] = {
      {"plain", platform::SnmpBytesValue(SnmpSyntax::kOctetString, "Linux lab 6.1"),
       "Linux lab 6.1"},
      {"line ends and leading blanks",
       platform::SnmpBytesValue(SnmpSyntax::kOctetString, " \t\r\nHP ETHERNET\r\nMULTI-ENV"),
       "HP ETHERNET  MULTI-ENV"},
      {"empty", platform::SnmpBytesValue(SnmpSyntax::kOctetString, ""), ""},
      {"not a string", platform::SnmpIntegerValue(7), "Syntax ????"},
      {"utf-8 japanese",
       platform::SnmpBytesValue(SnmpSyntax::kOctetString, "Printer " + Repeat("\xE3\x81\x82", 60)),
       "Printer " + Repeat("\x82\xA0", 60)},
      {"longer than the limit",
       platform::SnmpBytesValue(SnmpSyntax::kOctetString, std::string(1500, 'x')),
       std::string(1022, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeviceSysDescrText(c.value), c.text);
  }
}

class SnmpProbePassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DeviceTableAllocate());
    saved_ = EngineSettings;
    EngineSettings.snmpRetries = 2;
    EngineSettings.snmpTimeout = 300;
  }
  void TearDown() override {
    SearchAbort = 0;
    EngineSettings = saved_;
    DeviceTableFree();
  }
  ControlRecord saved_{};
};

// The selection is made before the sweep; an aborted search sends nothing, so the marks can be
// read without a network.
TEST_F(SnmpProbePassTest, SelectsTheDevicesToAsk) {
  const struct {
    const char* name;
    uint32_t address;
    uint8_t flags, type, subtype, printerMaker, alive;
    bool onlyAlive;
    uint8_t selected;
  } cases[] = {
      {"an alive host", 0x050012C6, 0, 0, 0, 0, 1, false, 1},
      {"no address", 0, 0, 0, 0, 0, 1, false, 0},
      {"excluded", 0x050012C6, kDeviceExcluded, 0, 0, 0, 1, false, 0},
      {"samba host", 0x050012C6, 1, 1, 31, 0, 1, false, 0},
      {"samba host of a printer maker", 0x050012C6, 1, 1, 31, 1, 1, false, 1},
      {"samba by netbios", 0x050012C6, 0, 3, 31, 0, 1, false, 0},
      {"a printer of sub-type 31", 0x050012C6, 0, 14, 31, 0, 1, false, 1},
      {"windows server", 0x050012C6, 1, 1, 17, 0, 1, false, 1},
      {"not alive, all devices asked", 0x050012C6, 0, 0, 0, 0, 0, false, 1},
      {"not alive, only ping answerers asked", 0x050012C6, 0, 0, 0, 0, 0, true, 0},
      {"alive, only ping answerers asked", 0x050012C6, 0, 0, 0, 0, 1, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceEntry& d = DeviceEntryCreate(0, 1000);
    d.addressNet = c.address;
    d.flags = c.flags;
    d.type = c.type;
    d.subtype = c.subtype;
    d.printerMaker = c.printerMaker;
    d.alive = c.alive;
    d.selectionMarks[kSelectSysDescr] = 7;
    DeviceCount = 1;
    EngineSettings.scanOnlyPingAnswered = c.onlyAlive ? kOptionOn : kOptionOff;
    SearchAbort = 1;
    EXPECT_EQ(SnmpProbePass(), 0);
    EXPECT_EQ(d.selectionMarks[kSelectSysDescr], c.selected);
    EXPECT_EQ(ProbeSentMark(d, kProbeSnmp), 0) << "nothing sent after the abort";
    if (c.selected) {
      EXPECT_EQ(d.snmpRetries, 2);
      EXPECT_EQ(d.snmpTimeout, 300);
    }
  }
}

}  // namespace
}  // namespace kestrin
