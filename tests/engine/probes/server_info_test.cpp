// The server-information phase without a network: the mapping from version to sub-type and role,
// the helper's answer lines, and a stand-in helper that hangs, dies or misbehaves.

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/state.h"
#include "engine/probes/server_info_answer.h"
#include "engine/probes/server_info_map.h"
#include "engine/probes/server_info_scan.h"

namespace kestrin {
namespace {

constexpr uint32_t kNt = kServerTypeNt;
constexpr uint32_t kServer = kServerTypeNt | kServerTypeServerNt;
constexpr uint32_t kMaster = kServer | kServerTypeDomainMaster;

TEST(ServerInfoMapTest, MapsEveryRowOfTheVersionTable) {
  const struct {
    uint32_t major, minor, type;
    uint8_t subtype, role;
  } cases[] = {
      // The 9x family: minor version below 10, below 90, otherwise.
      {4, 0, 0, 1, 1},
      {4, 10, 0, 2, 1},
      {4, 89, 0, 2, 1},
      {4, 90, 0, 4, 1},
      // NT servers; the domain-master bit makes the role 3.
      {3, 51, kServer, 5, 2},
      {3, 50, kServer, 31, 2},
      {4, 0, kMaster, 6, 3},
      {4, 1, kServer, 31, 2},
      {5, 0, kServer, 7, 2},
      {5, 1, kServer, 31, 2},
      {5, 2, kMaster, 9, 3},
      {6, 0, kServer, 12, 2},
      {6, 1, kServer, 13, 2},
      {6, 2, kServer, 16, 2},
      {6, 3, kMaster, 17, 3},  // Windows Server 2012 R2 as domain master
      {6, 4, kServer, 31, 2},
      {10, 0, kServer, 19, 2},
      // NT workstations.
      {3, 51, kNt, 5, 1},
      {4, 0, kNt, 6, 1},
      {5, 0, kNt, 7, 1},
      {5, 1, kNt, 8, 1},
      {6, 0, kNt, 10, 1},
      {6, 1, kNt, 11, 1},
      {6, 2, kNt, 14, 1},
      {6, 3, kNt, 15, 1},
      {10, 0, kNt, 18, 1},  // Windows 10
      // Versions the table does not know keep the earlier sub-type (here 42).
      {8, 0, kServer, 42, 2},
      {8, 0, kMaster, 42, 3},
      {2, 0, kNt, 42, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.major << "." << c.minor << " type " << c.type);
    uint8_t subtype = 42;
    uint8_t role = 0;
    ServerInfoClassify(c.major, c.minor, c.type, subtype, role);
    EXPECT_EQ(subtype, c.subtype);
    EXPECT_EQ(role, c.role);
  }
}

TEST(ServerInfoAnswerTest, ReadsOnlyWholeAnswersForTheAddressAsked) {
  const char* kAddress = "198.18.0.5";
  const struct {
    const char* line;
    bool accepted;
    ServerInfoAnswer answer;
  } cases[] = {
      {"198.18.0.5 0 500 6 1 8428035", true, {0, 500, 6, 1, 8428035}},
      {"198.18.0.5 53", true, {53, 0, 0, 0, 0}},
      {"198.18.0.5 0 500 10 0 4294967295", true, {0, 500, 10, 0, 4294967295u}},
      {"198.18.0.6 0 500 6 1 3", false, {}},           // another device's answer
      {"198.18.0.50 0 500 6 1 3", false, {}},          // an address that only begins alike
      {"198.18.0.5 0 500 6 1", false, {}},             // cut short
      {"198.18.0.5 0 500 6 1 3 9", false, {}},         // one field too many
      {"198.18.0.5 53 1", false, {}},                  // an error with fields
      {"198.18.0.5 0 500 6 1 4294967296", false, {}},  // beyond 32 bits
      {"198.18.0.5 0 +500 6 1 3", false, {}},
      {"198.18.0.5 0 -1 6 1 3", false, {}},
      {"198.18.0.5 0 500 6 1 0x3", false, {}},
      {"198.18.0.5  0 500 6 1 3", false, {}},
      {"198.18.0.5 0 500 6 1 3 ", false, {}},
      {"198.18.0.5", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ServerInfoAnswer answer{7, 7, 7, 7, 7};
    ASSERT_EQ(ServerInfoAnswerParse(c.line, kAddress, answer), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(answer.status, 7u) << "a refused line leaves the answer alone";
      continue;
    }
    EXPECT_EQ(answer.status, c.answer.status);
    EXPECT_EQ(answer.platformId, c.answer.platformId);
    EXPECT_EQ(answer.versionMajor, c.answer.versionMajor);
    EXPECT_EQ(answer.versionMinor, c.answer.versionMinor);
    EXPECT_EQ(answer.typeBits, c.answer.typeBits);
  }
  ServerInfoAnswer answer;
  EXPECT_FALSE(
      ServerInfoAnswerParse(std::string(kServerInfoAnswerMax + 1, '1'), "198.18.0.5", answer));
  // What the helper writes, the engine reads back.
  const ServerInfoAnswer sent{0, 500, 6, 1, 0x809A03};
  std::string line = ServerInfoAnswerFormat(kAddress, sent);
  ASSERT_EQ(line.back(), '\n');
  line.pop_back();
  ASSERT_TRUE(ServerInfoAnswerParse(line, kAddress, answer));
  EXPECT_EQ(answer.typeBits, 0x809A03u);
}

TEST(ServerInfoAnswerTest, TheHelperTakesOnlyDottedAddresses) {
  for (const char* good : {"198.18.0.5", "0.0.0.0", "255.255.255.255"}) {
    EXPECT_TRUE(ServerInfoAddressValid(good)) << good;
  }
  for (const char* bad : {"", "LABSAMBA", "198.18.0", "198.18.0.256", "198.18.0.5 ", "\\\\host",
                          "198.18.0.5\n", "1.2.3.4.5", "0x1.2.3.4"}) {
    EXPECT_FALSE(ServerInfoAddressValid(bad)) << bad;
  }
}

// The phase against the stand-in helper, its deadlines shortened: long enough still for a busy
// machine to start a few dozen helpers at once, as the deadline counts from the question.
class ServerInfoScanTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kDeadlineMs = 2000;
  void SetUp() override {
    ASSERT_TRUE(DeviceTableAllocate());
    SearchAbort = 0;
    ServerInfoSetSettings({KESTRIN_SERVERINFO_STUB, kDeadlineMs});
  }
  void TearDown() override {
    ServerInfoSetSettings({});
    DeviceTableFree();
  }

  // A device that answered the NetBIOS query, at 198.18.0.<last>.
  static DeviceEntry& NetbiosDevice(int index, int last) {
    DeviceEntry& d = DeviceEntryCreate(index, 1000);
    std::snprintf(d.addressText, sizeof d.addressText, "198.18.0.%d", last);
    d.addressNet = 0x000012C6u | (static_cast<uint32_t>(last) << 24);
    d.type = 3;
    ProbeSentMark(d, kProbeNetbios) = 1;
    ProbeAnswerMark(d, kProbeNetbios) = 1;
    return d;
  }

  static void ExpectAnswered(const DeviceEntry& d) {
    EXPECT_EQ(d.probeMarks[2 * kProbeServerInfo], 1);
    EXPECT_EQ(d.probeMarks[2 * kProbeServerInfo + 1], 1);
    EXPECT_EQ(d.type, 1);
    EXPECT_EQ(d.subtype, 17);
    EXPECT_EQ(d.role, 3);
    EXPECT_EQ(d.flags, kDeviceClassified);
    EXPECT_EQ(d.serverPlatformId, 500);
    EXPECT_EQ(d.serverVersionMajor, 6);
    EXPECT_EQ(d.serverVersionMinor, 3);
    EXPECT_EQ(d.serverTypeBits, 0x89003u);
  }
  static void ExpectUnanswered(const DeviceEntry& d) {
    EXPECT_EQ(d.probeMarks[2 * kProbeServerInfo], 1) << "the sent mark is set in every case";
    EXPECT_EQ(d.probeMarks[2 * kProbeServerInfo + 1], 0);
    EXPECT_EQ(d.type, 3);
    EXPECT_EQ(d.flags, 0);
    EXPECT_EQ(d.serverTypeBits, 0u);
  }
};

// One worker's helper meets every kind of failure in turn: each costs only its own device, and
// the device after it is answered by a fresh helper.
TEST_F(ServerInfoScanTest, AHelperThatFailsCostsOnlyItsDevice) {
  platform::LineHelper helper({ServerInfoHelperPath()});
  const int lasts[] = {10, 11, 20, 12, 21, 13, 22, 14, 23, 15, 24};
  for (int i = 0; i < static_cast<int>(std::size(lasts)); ++i) NetbiosDevice(i, lasts[i]);
  DeviceCount = static_cast<int>(std::size(lasts));
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& d = DeviceTable[static_cast<size_t>(i)];
    SCOPED_TRACE(d.addressText);
    const pid_t before = helper.Pid();
    ServerInfoAsk(helper, d, kDeadlineMs);
    if (lasts[i] >= 11 && lasts[i] <= 15) {
      ExpectUnanswered(d);
      if (lasts[i] != 15) {
        EXPECT_FALSE(helper.Running()) << "a failed helper is not kept";
      }
    } else {
      ExpectAnswered(d);
      EXPECT_TRUE(helper.Running());
      if (i > 0 && lasts[i - 1] == 15) {
        EXPECT_EQ(helper.Pid(), before) << "an error answer keeps it";
      }
    }
  }
}

// With 60 devices worker 0 takes devices 0 and 50: its first device hangs, its second is still
// asked. Devices that did not answer the NetBIOS query, or that are classified already, are not.
TEST_F(ServerInfoScanTest, ThePhaseAsksEveryNetbiosDeviceOnceAndSurvivesAHang) {
  for (int i = 0; i < 60; ++i) NetbiosDevice(i, i == 0 ? 11 : 100 + i);
  DeviceTable[5].probeMarks[2 * kProbeNetbios + 1] = 2;  // no NetBIOS answer
  DeviceTable[6].flags = kDeviceExcluded;
  DeviceTable[7].flags = kDeviceClassified;
  DeviceTable[8].addressNet = 0;
  DeviceCount = 60;
  EXPECT_EQ(ServerInfoScan(), 0);
  ExpectUnanswered(DeviceTable[0]);
  for (int i = 1; i < 60; ++i) {
    SCOPED_TRACE(i);
    const DeviceEntry& d = DeviceTable[static_cast<size_t>(i)];
    if (i >= 5 && i <= 8) {
      EXPECT_EQ(d.probeMarks[2 * kProbeServerInfo], 0) << "not eligible: never asked";
      EXPECT_EQ(d.workerNumber, kNotEligible);
    } else {
      ExpectAnswered(d);
    }
  }
  EXPECT_EQ(DeviceTable[50].workerNumber % 50, 46) << "numbered among the eligible devices only";
}

TEST_F(ServerInfoScanTest, AMissingHelperLeavesEveryDeviceUnanswered) {
  ServerInfoSetSettings({"/nonexistent/holdvane-serverinfo", kDeadlineMs});
  NetbiosDevice(0, 20);
  DeviceCount = 1;
  EXPECT_EQ(ServerInfoScan(), 0);
  ExpectUnanswered(DeviceTable[0]);
}

}  // namespace
}  // namespace kestrin
