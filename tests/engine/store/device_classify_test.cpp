// The classification after the probes: statuses, probe results, server and service bits, OS
// texts and the client-report flag.

#include "engine/store/device_classify.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/device_list_record.h"
#include "common/os_class.h"
#include "tests/engine/store/store_fixture.h"

namespace kestrin {
namespace {

using testing::MacName;

// A text of `length` characters with blanks at the given positions (from 0).
std::string Blanked(size_t length, std::initializer_list<size_t> blanks) {
  std::string text(length, 'x');
  for (size_t position : blanks) text[position] = ' ';
  return text;
}

TEST(DescriptionCutTest, CutExamples) {
  struct Case {
    const char* name;
    std::string description;
    std::string expected;
  };
  const Case cases[] = {
      {"single blanks at 5, 9, 19, 25, 34", Blanked(55, {5, 9, 19, 25, 34}),
       Blanked(25, {5, 9, 19})},
      {"no blank", std::string(40, 'y'), std::string(31, 'y')},
      {"two blanks at 12", Blanked(40, {5, 12, 13, 20}), Blanked(12, {5})},
      {"31 characters are taken whole", Blanked(31, {3, 4}), Blanked(31, {3, 4})},
      {"a blank at position 0 is not looked at", Blanked(40, {0}), Blanked(31, {0})},
      {"a blank at 31 is too late", Blanked(40, {31}), std::string(31, 'x')},
      {"a double-byte character across 31", std::string(30, 'z') + "\x8B\x40" + "zzzz",
       std::string(30, 'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescriptionCut(c.description), c.expected);
  }
}

class DeviceClassifyTest : public testing::StoreTest {};

TEST_F(DeviceClassifyTest, StatusFromAliveAndFoundBy) {
  struct Case {
    bool alive;
    uint8_t foundBy, storedState;
    uint8_t status;
    uint32_t seenCount;  // from 5
  };
  const Case cases[] = {
      {true, 0x01, kStoredSeen, kStatusAlive, 6},
      {true, 0x01, kStoredNew, kStatusAlive, 5},
      {true, 0x02, kStoredNotSeen, kStatusAlive, 6},
      {false, 0x01, kStoredSeen, kStatusNotAlive, 6},
      {false, 0x05, kStoredSeen, kStatusNoAddress, 5},
      {false, 0x12, kStoredNotSeen, kStatusAddressTaken, 5},
      {false, 0x0D, kStoredSeen, kStatusNoAddress, 5},
      {false, 0x52, kStoredNotSeen, kStatusHubNotAnswering, 5},
      {false, 0x02, kStoredNotSeen, kStatusNotSeen, 5},
  };
  uint8_t last = 1;
  for (const Case& c : cases) {
    DeviceEntry& device = AddDevice(last++, 0, c.alive);
    device.foundBy = c.foundBy;
    device.storedState = c.storedState;
    device.seenCount = 5;
  }
  DeviceClassify();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DeviceTable[i].status, cases[i].status);
    EXPECT_EQ(DeviceTable[i].seenCount, cases[i].seenCount);
  }
}

TEST_F(DeviceClassifyTest, ProbeResultsOnlyForProbesSent) {
  struct Case {
    DeviceProbe probe;
    uint8_t sent, answer, result;
  };
  const Case cases[] = {
      {kProbeIcmp, 1, 1, 1},    {kProbeIcmp, 1, 4, 2},       {kProbeIcmp, 0, 1, 0},
      {kProbeNetbios, 1, 1, 1}, {kProbeNetbios, 1, 0, 2},    {kProbeNetbios, 1, 2, 2},
      {kProbeNetbios, 1, 3, 3}, {kProbeServerInfo, 1, 1, 1}, {kProbeServerInfo, 1, 7, 2},
      {kProbeSnmp, 1, 1, 1},    {kProbeSnmp, 1, 0, 2},
  };
  uint8_t last = 1;
  for (const Case& c : cases) {
    DeviceEntry& device = AddDevice(last++, 0);
    ProbeSentMark(device, c.probe) = c.sent;
    ProbeAnswerMark(device, c.probe) = c.answer;
  }
  DeviceClassify();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DeviceTable[i].probeResults[cases[i].probe], cases[i].result);
  }
}

TEST_F(DeviceClassifyTest, ServerBitsGoToTheFirstDeviceInTableOrder) {
  DeviceEntry& first = AddDevice(0x01, 1);
  DeviceEntry& dns = AddDevice(0x02, 53);
  DeviceEntry& duplicate = AddDevice(0x03, 1);  // the gateway's address a second time
  DeviceEntry& none = AddDevice(0x04, 0);       // without address, never a server
  LocalNetwork.gatewayNet = first.addressNet;
  LocalNetwork.dhcpServerNet = first.addressNet;
  LocalNetwork.dns1Net = dns.addressNet;
  LocalNetwork.dns2Net = dns.addressNet;
  duplicate.tcpResults[0] = 1;  // FTP
  duplicate.tcpResults[1] = 1;  // Telnet
  duplicate.tcpResults[4] = 1;  // HTTP
  duplicate.tcpResults[5] = 1;  // a user slot sets no bit
  duplicate.tcpResults[2] = 2;  // not answered
  DeviceClassify();
  EXPECT_EQ(first.serviceBits, kServiceGateway | kServiceDhcp);
  EXPECT_EQ(dns.serviceBits, kServiceDns1 | kServiceDns2);
  EXPECT_EQ(duplicate.serviceBits, kServiceFtp | kServiceHttp);
  EXPECT_EQ(duplicate.serviceBits2, kService2Telnet);
  EXPECT_EQ(none.serviceBits, 0);
}

TEST_F(DeviceClassifyTest, OsTexts) {
  struct Case {
    uint8_t type, subtype, role;
    bool snmpAnswered;
    const char* description;
    const char* before;
    const char* osText;
  };
  const Case cases[] = {
      {1, 5, 0, false, "", "", "Windows NT3.51 Server"},
      {1, 5, 1, false, "", "", "Windows NT3.51"},
      {3, 0, 0, false, "", "", "Windows Machine"},
      {2, 9, 2, true, "Hardware: x86 Software: Windows", "", "Windows Server 2003"},
      {11, 2, 0, true, "Darwin mac.lab 23.1", "", "Mac Machine"},
      {15, 1, 0, true, "Lab switch model 24 ports gigabit ethernet", "",
       "Lab switch model 24 ports"},
      {0, 0, 0, true, "Linux host 6.1.0", "", "Linux host 6.1.0"},
      {0, 0, 0, false, "", "kept as it was", "kept as it was"},
      {14, 0, 0, false, "", "", "Print \x8B\x40\x8A\xED"},
  };
  uint8_t last = 1;
  for (const Case& c : cases) {
    DeviceEntry& device = AddDevice(last++, 0);
    device.type = c.type;
    device.subtype = c.subtype;
    device.role = c.role;
    if (c.snmpAnswered) {
      ProbeSentMark(device, kProbeSnmp) = 1;
      ProbeAnswerMark(device, kProbeSnmp) = 1;
    }
    std::strcpy(device.texts.systemDescription, c.description);
    std::strcpy(device.osText, c.before);
  }
  DeviceClassify();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(DeviceTable[i].osText, cases[i].osText);
    EXPECT_STREQ(DeviceTable[i].texts.macText, MacName(static_cast<uint8_t>(i + 1), "").c_str());
  }
}

TEST_F(DeviceClassifyTest, ClientReportFlagFollowsAFolderOnly) {
  DeviceEntry& reported = AddDevice(0x01, 0);
  DeviceEntry& linked = AddDevice(0x02, 0);
  DeviceEntry& plainFile = AddDevice(0x03, 0);
  DeviceEntry& none = AddDevice(0x04, 0);
  none.selectionMarks[kSelectClientReport] = 1;  // from an earlier pass: cleared
  ASSERT_EQ(::mkdir(dir.File("Project/Smart/" + MacName(0x01, "")).c_str(), 0770), 0);
  ASSERT_EQ(::mkdir(dir.File("elsewhere").c_str(), 0770), 0);
  ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(),
                      dir.File("Project/Smart/" + MacName(0x02, "")).c_str()),
            0);
  testing::WriteWholeFile(dir.File("Project/Smart/" + MacName(0x03, "")), "x");
  DeviceClassify();
  EXPECT_EQ(reported.selectionMarks[kSelectClientReport], 1);
  EXPECT_EQ(linked.selectionMarks[kSelectClientReport], 0);
  EXPECT_EQ(plainFile.selectionMarks[kSelectClientReport], 0);
  EXPECT_EQ(none.selectionMarks[kSelectClientReport], 0);
}

}  // namespace
}  // namespace kestrin
