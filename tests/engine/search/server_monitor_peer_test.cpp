// The resource check of a server monitor against a host simulated by snmpsim on loopback: the
// sample on the monitor's own slot, the host's files, and the mail when a threshold is passed and
// the device's settings ask for it.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/host_resource_files.h"
#include "engine/device_poll/host_resource_summary.h"
#include "engine/snmp/snmp_layer.h"
#include "tests/engine/search/monitor_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/snmp_agents.h"

namespace kestrin::testing {
namespace {

using namespace std::chrono_literals;

// 8 GB of RAM, a quarter used; one processor at 90 %; one fixed disk of 1 GB, half used.
std::string HostData() {
  return SnmprecText({
      "1.3.6.1.2.1.1.3.0|67|100",
      "1.3.6.1.2.1.25.1.5.0|66|2",
      "1.3.6.1.2.1.25.1.6.0|66|150",
      "1.3.6.1.2.1.25.2.2.0|2|8388608",
      "1.3.6.1.2.1.25.3.3.1.2.196608|2|90",
      "1.3.6.1.2.1.25.2.3.1.1.1|2|1",
      "1.3.6.1.2.1.25.2.3.1.2.1|6|1.3.6.1.2.1.25.2.1.2",
      "1.3.6.1.2.1.25.2.3.1.3.1|4|Physical memory",
      "1.3.6.1.2.1.25.2.3.1.4.1|2|1024",
      "1.3.6.1.2.1.25.2.3.1.5.1|2|8388608",
      "1.3.6.1.2.1.25.2.3.1.6.1|2|2097152",
      "1.3.6.1.2.1.25.2.3.1.1.31|2|31",
      "1.3.6.1.2.1.25.2.3.1.2.31|6|1.3.6.1.2.1.25.2.1.4",
      "1.3.6.1.2.1.25.2.3.1.3.31|4|/",
      "1.3.6.1.2.1.25.2.3.1.4.31|2|4096",
      "1.3.6.1.2.1.25.2.3.1.5.31|2|262144",
      "1.3.6.1.2.1.25.2.3.1.6.31|2|131072",
  });
}

class MonitorResourcePeerTest : public MonitorFixture {
 protected:
  static void SetUpTestSuite() {
    agent_ =
        std::make_unique<SnmpsimAgent>(std::map<std::string, std::string>{{"host", HostData()}});
  }
  static void TearDownTestSuite() { agent_.reset(); }
  void SetUp() override {
    MonitorFixture::SetUp();
    SnmpSetLayerSettings({agent_->Port(), platform::SnmpVersion::kV2c, 4});
  }
  void TearDown() override {
    MonitorFixture::TearDown();
    SnmpSetLayerSettings({});
  }

  // A host sampled every 5 minutes (300 turns), CPU threshold 80 %, in community "host".
  static DeviceNameRecord HostRecord(uint8_t resourceFlags, uint8_t resourceMail) {
    DeviceNameRecord r{};
    r.hostResourceFlags = resourceFlags;
    r.mailOnResource = resourceMail;
    r.resourceScanMinutes = 5;
    r.warnCpuPercent = 80;
    r.warnMemoryPercent = 90;
    r.warnStoragePercent = 90;
    r.warnProcesses = 500;
    r.diskSizeUnit = 1;
    std::strcpy(r.readCommunity, "host");
    return r;
  }

  std::string HostFile(const std::vector<uint8_t>& mac, const std::string& suffix) {
    return devs_.File(MacText(mac) + suffix);
  }

  static std::unique_ptr<SnmpsimAgent> agent_;
};

std::unique_ptr<SnmpsimAgent> MonitorResourcePeerTest::agent_;

TEST_F(MonitorResourcePeerTest, AThresholdPassedMailsTheSampleAndItsFilesStay) {
  ASSERT_TRUE(agent_->Running()) << agent_->Log();
  const std::vector<uint8_t> mac = Mac(21);
  Name(mac, HostRecord(0x07, 1));
  Settings(mac, 0x40000015);
  ASSERT_EQ(MonitorDispatch(PathArg(devs_.Path())), 1);

  ASSERT_TRUE(Eventually([] { return !Mails().empty(); }));
  const MailSeen mail = Mails()[0];
  EXPECT_EQ(mail.kind, "resource");
  EXPECT_EQ(mail.settings, ReadWholeFile(HostFile(mac, ".mail.srv")));
  EXPECT_EQ(mail.device.hostAlertBits, kHostAlertCpu);
  EXPECT_EQ(mail.device.valueBlock[kHostValueCpu], 90);
  EXPECT_EQ(mail.device.valueBlock[kHostValueMemory], 25);
  EXPECT_EQ(mail.device.valueBlock[kHostValueDisk], 50);
  EXPECT_EQ(mail.device.valueBlock[kHostValueProcesses], 150);
  EXPECT_EQ(std::string(mail.device.addressText), "127.0.0.1");

  EXPECT_EQ(ReadWholeFile(HostFile(mac, kHostSnapshotSuffix)).size(), kHostSnapshotBytes);
  EXPECT_EQ(ReadWholeFile(HostFile(mac, kStorageSnapshotSuffix)).size(), 32u + 20 + 2);
}

TEST_F(MonitorResourcePeerTest, NoMailWithoutTheWarningCheckAndNoSampleWithoutCollection) {
  ASSERT_TRUE(agent_->Running()) << agent_->Log();
  const std::vector<uint8_t> sampled = Mac(22);
  const std::vector<uint8_t> notCollected = Mac(23);
  Name(sampled, HostRecord(0x01, 1));
  Name(notCollected, HostRecord(0x06, 1));
  Settings(sampled, 0x40000016);
  Settings(notCollected, 0x40000017);
  ASSERT_EQ(MonitorDispatch(PathArg(devs_.Path())), 2);

  ASSERT_TRUE(Eventually([&] { return FileExists(HostFile(sampled, kStorageSnapshotSuffix)); }));
  // Both monitors have passed a resource check by now: let the second pass another.
  uint32_t slot = 0;
  while (slot < kMonitorSlotCount &&
         std::memcmp(MonitorSlots[slot].mac, notCollected.data(), 6) != 0) {
    ++slot;
  }
  ASSERT_LT(slot, kMonitorSlotCount);
  ASSERT_TRUE(Eventually([&] { return MonitorSlots[slot].turns.load() >= 700; }));
  EXPECT_TRUE(Mails().empty());
  EXPECT_FALSE(FileExists(HostFile(notCollected, kHostSnapshotSuffix)));
}

}  // namespace
}  // namespace kestrin::testing
