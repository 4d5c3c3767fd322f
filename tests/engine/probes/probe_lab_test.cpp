// The ARP and ICMP probes on a real network: five answering hosts, one quiet host that ignores
// pings but answers ARP, and one address that nobody holds, all on one switch. The probes run in
// the lab's engine namespace as the search runs them.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/device_list_record.h"
#include "common/stored_data.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/ping_lists.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/probes/arp_probe.h"
#include "engine/probes/icmp_probe.h"
#include "platform/codepage.h"
#include "platform/unique_fd.h"
#include "tests/lab/lab_fixture.h"
#include "tests/support/engine_config.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using lab::Host;
using lab::Lab;
using lab::LabHost;
using lab::LabSpec;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

constexpr const char* kAnswering[] = {"198.18.0.10", "198.18.0.11", "198.18.0.12", "198.18.0.13",
                                      "198.18.0.14"};
constexpr const char* kQuiet = "198.18.0.20";
constexpr const char* kFree = "198.18.0.21";

uint32_t Net(const std::string& text) {
  in_addr a{};
  inet_pton(AF_INET, text.c_str(), &a);
  return a.s_addr;
}
uint32_t HostOrder(const std::string& text) { return ntohl(Net(text)); }
std::string Text(uint32_t addressNet) {
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &addressNet, text, sizeof text);
  return text;
}

LabSpec ProbeLab() {
  LabSpec spec;
  spec.switches.resize(1);
  spec.switches[0].snmp.reset();
  for (const char* address : kAnswering) spec.switches[0].hosts.push_back(Host(address));
  spec.switches[0].hosts.push_back(Host(kQuiet, false));
  return spec;
}

class ProbeLabTest : public lab::LabTest {
 protected:
  static void SetUpTestSuite() {
    if (lab::LabSkipReason().empty() && lab::LabSetupProblem().empty()) lab_ = new Lab(ProbeLab());
    DeviceTableAllocate();
  }
  static void TearDownTestSuite() {
    delete lab_;
    lab_ = nullptr;
    DeviceTableFree();
  }
  void SetUp() override {
    LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(lab_, nullptr) << "the lab could not be built";
    EngineSettings.probeBurstSize = 1;
    EngineSettings.probeBurstPauseMs = 1;
    SearchAbort = 0;
    SwitchCount = 0;
    DeviceCount = 0;
    // Every test starts from an empty neighbour table.
    lab_->Run(lab_->EngineNamespace(),
              {"ip", "neigh", "flush", "dev", lab_->Switches()[0].engineInterface});
  }
  void TearDown() override {
    SearchAbort = 0;
    SwitchCount = 0;
    DeviceCount = 0;
  }
  const LabHost& HostAt(const std::string& address) const {
    for (const LabHost& host : lab_->Hosts()) {
      if (host.address == address) return host;
    }
    throw std::runtime_error("no host " + address);
  }
  static Lab* lab_;
};
Lab* ProbeLabTest::lab_ = nullptr;

TEST_F(ProbeLabTest, RangePingAndHarvestFindExactlyTheHostsThere) {
  // The switch's own address is registered as the virtual hub, so the range skips it.
  SwitchCount = 1;
  SwitchTable[0] = SwitchEntry{};
  SwitchTable[0].key = HostOrder("198.18.0.2");
  const uint32_t first = HostOrder("198.18.0.1"), end = HostOrder("198.18.0.32");
  int rangeResult = -1, harvested = -1;
  lab_->RunInEngine([&] {
    ArpCacheFlush();
    rangeResult = IcmpRangePing(first, end);
    ArpHarvest(first, end, &harvested, 7, 12, 0xC6120002);
  });
  EXPECT_EQ(rangeResult, kIcmpAllCompleted);

  // One entry per address pinged: the range without the hub, in order.
  ASSERT_EQ(RangePingList.size(), 30u);
  EXPECT_EQ(Text(RangePingList[0].addressNet), "198.18.0.1");
  EXPECT_EQ(Text(RangePingList[1].addressNet), "198.18.0.3");
  for (const PingListEntry& entry : RangePingList) EXPECT_EQ(entry.sent, kPingSent);

  // The answering hosts with their MACs and the quiet host as found by ARP only; not the free
  // address, not the hub, not the engine's own address (no neighbour of its own).
  std::vector<std::string> expected(std::begin(kAnswering), std::end(kAnswering));
  expected.push_back(kQuiet);
  ASSERT_EQ(harvested, static_cast<int>(expected.size()));
  ASSERT_EQ(ArpHarvestTable.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ArpHarvestEntry& entry = ArpHarvestTable[i];
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(Text(entry.addressNet), expected[i]);
    EXPECT_EQ(entry.addressHost, HostOrder(expected[i]));
    EXPECT_EQ(entry.answer, expected[i] == kQuiet ? kIcmpArpOnly : kIcmpAnswered);
    EXPECT_EQ(entry.one, 1);
    EXPECT_EQ(entry.groupId, 7);
    EXPECT_EQ(entry.switchNumber, 12);
    EXPECT_EQ(entry.switchKey, 0xC6120002u);
    const auto& mac = HostAt(expected[i]).mac;
    EXPECT_TRUE(std::equal(mac.begin(), mac.end(), entry.mac));
  }
  // The range list tells the same story.
  for (const PingListEntry& entry : RangePingList) {
    const std::string address = Text(entry.addressNet);
    SCOPED_TRACE(address);
    const bool answers =
        address == "198.18.0.1" ||
        std::find(std::begin(kAnswering), std::end(kAnswering), address) != std::end(kAnswering);
    EXPECT_EQ(entry.answer, answers             ? kIcmpAnswered
                            : address == kQuiet ? kIcmpArpOnly
                                                : kIcmpUnanswered);
  }
}

int AddDevice(const std::string& address, const lab::MacAddress& mac, uint8_t flags = 0);

TEST_F(ProbeLabTest, HarvestTakesNoMacFromNoArpEntries) {
  // A no-ARP neighbour entry names no neighbour: the kernel gives it the broadcast MAC (the
  // subnet's broadcast address, once anything on this host has sent to it), the interface's own
  // MAC (a link without ARP) or whatever was set by hand. A hub registered with a mask wider than
  // the subnet has such addresses in its range.
  const std::string& dev = lab_->Switches()[0].engineInterface;
  lab_->RunInEngine([] {
    platform::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    const int on = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in broadcast{AF_INET, htons(9), {Net("198.18.0.255")}, {}};
    ::sendto(fd.Get(), "x", 1, 0, reinterpret_cast<sockaddr*>(&broadcast), sizeof broadcast);
  });
  ASSERT_EQ(lab_->Run(lab_->EngineNamespace(), {"ip", "neigh", "replace", "198.18.0.30", "lladdr",
                                                "02:00:00:00:00:30", "nud", "noarp", "dev", dev})
                .exitCode,
            0);
  const std::string table =
      lab_->Run(lab_->EngineNamespace(), {"ip", "-4", "neigh", "show", "nud", "all"}).output;
  ASSERT_NE(table.find("198.18.0.255 dev " + dev + " lladdr ff:ff:ff:ff:ff:ff NOARP"),
            std::string::npos)
      << table;

  SwitchCount = 1;
  SwitchTable[0] = SwitchEntry{};
  SwitchTable[0].key = HostOrder("198.18.0.2");
  const uint32_t first = HostOrder("198.18.0.1"), end = HostOrder("198.18.1.0");
  int harvested = -1;
  lab_->RunInEngine([&] {
    IcmpRangePing(first, end);
    ArpHarvest(first, end, &harvested, 7, 12, 0xC6120002);
  });
  std::vector<std::string> found;
  for (const ArpHarvestEntry& entry : ArpHarvestTable) found.push_back(Text(entry.addressNet));
  std::vector<std::string> expected(std::begin(kAnswering), std::end(kAnswering));
  expected.push_back(kQuiet);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(harvested, static_cast<int>(expected.size()));

  // Pinging its own address gave this host a no-ARP entry on loopback with an all-zero MAC: a
  // device whose MAC is not known is not alive by it.
  DeviceCount = 0;
  const int unknownMac = AddDevice(kFree, {});
  lab_->RunInEngine([] { ArpAliveMark(); });
  EXPECT_EQ(DeviceTable[unknownMac].alive, 0);

  for (const char* address : {"198.18.0.30", "198.18.0.255"}) {
    lab_->Run(lab_->EngineNamespace(), {"ip", "neigh", "del", address, "dev", dev});
  }
}

// Writes device_list.all with one record per address into `folder`.
void WriteDeviceList(const std::string& folder, const std::vector<uint32_t>& addresses,
                     size_t extraBytes = 0) {
  std::string bytes;
  for (uint32_t address : addresses) {
    DeviceListRecord record{};
    record.addressNet = address;
    const std::string text = Text(address);
    std::memcpy(record.addressText, text.data(), text.size());
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  bytes.append(extraBytes, '\0');
  WriteWholeFile(folder + "/" + kDeviceListFileName, bytes);
}

TEST_F(ProbeLabTest, StoredAddressPingSkipsZeroAndBroadcastAndPingsTheRest) {
  TempDir install;
  Folders.install = platform::Utf8ToUtf16(install.Path());
  // A stored burst size of 0 counts as 1.
  EngineSettings.probeBurstSize = 0;
  WriteDeviceList(install.Path(), {Net(kAnswering[0]), 0, Net(kQuiet), 0xFFFFFFFFu, Net(kFree)},
                  100);
  int count = -1, result = -1;
  lab_->RunInEngine([&] { result = StoredAddressPing(&count); });
  EXPECT_EQ(result, kIcmpAllCompleted);
  EXPECT_EQ(count, 3);
  const struct {
    const char* address;
    uint8_t answer;
  } expected[] = {
      {kAnswering[0], kIcmpAnswered}, {kQuiet, kIcmpUnanswered}, {kFree, kIcmpUnanswered}};
  ASSERT_EQ(StoredPingList.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].address);
    EXPECT_EQ(Text(StoredPingList[i].addressNet), expected[i].address);
    EXPECT_STREQ(StoredPingList[i].addressText, expected[i].address);
    EXPECT_EQ(StoredPingList[i].sent, kPingSent);
    EXPECT_EQ(StoredPingList[i].answer, expected[i].answer);
  }
  Folders.install.clear();
}

TEST_F(ProbeLabTest, StoredAddressPingWithoutAReadableListPingsNothing) {
  TempDir install;
  Folders.install = platform::Utf8ToUtf16(install.Path());
  const struct {
    const char* what;
    bool write;
    size_t bytes;
    bool failure;
  } cases[] = {
      {"no file", false, 0, true},
      {"empty file", true, 0, false},
      {"339 bytes", true, kDeviceListRecordBytes - 1, false},
      // One record longer than the engine reads, its first record an address that answers: the
      // list is refused whole, never allocated.
      {"a list too long", true, size_t{kDeviceListMaxBytes} + kDeviceListRecordBytes, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string list = install.Path() + "/" + kDeviceListFileName;
    ::unlink(list.c_str());
    if (c.write && c.bytes > kDeviceListRecordBytes) {
      WriteDeviceList(install.Path(), {Net(kAnswering[0])});
      ASSERT_EQ(::truncate(list.c_str(), static_cast<off_t>(c.bytes)), 0);
    } else if (c.write) {
      WriteDeviceList(install.Path(), {}, c.bytes);
    }
    int count = -1, result = 99;
    lab_->RunInEngine([&] { result = StoredAddressPing(&count); });
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(StoredPingList.empty());
    if (c.failure) {
      EXPECT_LT(result, 0);
    } else {
      EXPECT_EQ(result, 0);
    }
  }
  Folders.install.clear();
}

TEST_F(ProbeLabTest, ArpCacheFlushEmptiesDynamicEntriesAndKeepsPermanentOnes) {
  const std::string& dev = lab_->Switches()[0].engineInterface;
  for (const char* address : {kAnswering[0], kAnswering[1], kQuiet}) {
    lab_->Run(lab_->EngineNamespace(), {"ping", "-c", "1", "-W", "1", address});
  }
  ASSERT_EQ(
      lab_->Run(lab_->EngineNamespace(), {"ip", "neigh", "add", "198.18.0.99", "lladdr",
                                          "02:00:00:00:00:99", "nud", "permanent", "dev", dev})
          .exitCode,
      0);
  lab_->RunInEngine([] { ArpCacheFlush(); });
  const std::string left = lab_->Run(lab_->EngineNamespace(), {"ip", "-4", "neigh", "show"}).output;
  EXPECT_NE(left.find("198.18.0.99 dev " + dev + " lladdr 02:00:00:00:00:99 PERMANENT"),
            std::string::npos)
      << left;
  // The pinged hosts' entries were reachable. A host that pinged the engine earlier may check its
  // own entry with an ARP request at any moment, which brings its entry back as stale: only a
  // reachable one can have outlived the flush.
  for (const char* address : {kAnswering[0], kAnswering[1], kQuiet}) {
    const size_t at = left.find(std::string(address) + " ");
    if (at == std::string::npos) continue;
    const std::string line = left.substr(at, left.find('\n', at) - at);
    EXPECT_EQ(line.find("REACHABLE"), std::string::npos) << left;
  }
  lab_->Run(lab_->EngineNamespace(), {"ip", "neigh", "del", "198.18.0.99", "dev", dev});
}

// Adds a device with `address` ("" for none) and `mac`; returns its index.
int AddDevice(const std::string& address, const lab::MacAddress& mac, uint8_t flags) {
  const int index = DeviceCount++;
  DeviceEntry& device = DeviceEntryCreate(index, 1000);
  std::memcpy(device.mac, mac.data(), 6);
  if (!address.empty()) {
    device.addressNet = Net(address);
    std::strncpy(device.addressText, address.c_str(), sizeof device.addressText - 1);
  }
  device.flags = flags;
  return index;
}

TEST_F(ProbeLabTest, ScannerMarksAnsweringDevicesAndArpMarksTheQuietOnes) {
  const int answering = AddDevice(kAnswering[0], HostAt(kAnswering[0]).mac);
  const int quiet = AddDevice(kQuiet, HostAt(kQuiet).mac);
  const int free = AddDevice(kFree, {0x02, 0x00, 0x00, 0x00, 0x00, 0x21});
  const int excluded = AddDevice(kAnswering[1], HostAt(kAnswering[1]).mac, kDeviceExcluded);
  const int noAddress = AddDevice("", {0x02, 0x00, 0x00, 0x00, 0x00, 0x22});
  const int pingedBefore = AddDevice(kAnswering[2], HostAt(kAnswering[2]).mac);
  ProbeSentMark(DeviceTable[pingedBefore], kProbeIcmp) = 1;
  ProbeAnswerMark(DeviceTable[pingedBefore], kProbeIcmp) = kIcmpUnanswered;

  int result = -1;
  lab_->RunInEngine([&] {
    ArpCacheFlush();
    result = Icmp_Scanner1();
  });
  EXPECT_EQ(result, kIcmpAllCompleted);
  const struct {
    const char* what;
    int index;
    uint8_t sent, answer, alive, foundBy;
  } afterPing[] = {
      {"answering", answering, 1, kIcmpAnswered, 1, kFoundAnswered},
      {"quiet", quiet, 1, kIcmpUnanswered, 0, 0},
      {"free", free, 1, kIcmpUnanswered, 0, 0},
      {"excluded: never pinged", excluded, 0, 0, 0, 0},
      {"no address: never pinged", noAddress, 0, 0, 0, 0},
      {"pinged before: not again", pingedBefore, 1, kIcmpUnanswered, 0, 0},
  };
  for (const auto& c : afterPing) {
    SCOPED_TRACE(c.what);
    DeviceEntry& device = DeviceTable[c.index];
    EXPECT_EQ(ProbeSentMark(device, kProbeIcmp), c.sent);
    EXPECT_EQ(ProbeAnswerMark(device, kProbeIcmp), c.answer);
    EXPECT_EQ(device.alive, c.alive);
    EXPECT_EQ(device.foundBy & kFoundAnswered, c.foundBy);
  }

  // The quiet host answered ARP, so its MAC is in the table; the free address's never is.
  lab_->RunInEngine([] { ArpAliveMark(); });
  EXPECT_EQ(DeviceTable[quiet].alive, 1);
  EXPECT_EQ(ProbeAnswerMark(DeviceTable[quiet], kProbeIcmp), kIcmpArpOnly);
  EXPECT_EQ(DeviceTable[answering].alive, 1);
  EXPECT_EQ(ProbeAnswerMark(DeviceTable[answering], kProbeIcmp), kIcmpAnswered);
  EXPECT_EQ(DeviceTable[free].alive, 0);
  EXPECT_EQ(ProbeAnswerMark(DeviceTable[free], kProbeIcmp), kIcmpUnanswered);
  EXPECT_EQ(DeviceTable[noAddress].alive, 0);
}

TEST_F(ProbeLabTest, ScannerWithNothingToPingEndsAtOnce) {
  AddDevice(kAnswering[0], HostAt(kAnswering[0]).mac, kDeviceExcluded);
  AddDevice("", {0x02, 0, 0, 0, 0, 0x30});
  int result = -1;
  lab_->RunInEngine([&] { result = Icmp_Scanner1(); });
  EXPECT_EQ(result, kIcmpAllCompleted);
  EXPECT_EQ(ProbeSentMark(DeviceTable[0], kProbeIcmp), 0);
}

TEST_F(ProbeLabTest, AbortedScannerPingsNothingFurther) {
  const int device = AddDevice(kAnswering[0], HostAt(kAnswering[0]).mac);
  SearchAbort = 1;
  int result = -1;
  lab_->RunInEngine([&] { result = Icmp_Scanner1(); });
  EXPECT_EQ(result, kIcmpAllCompleted);
  EXPECT_EQ(ProbeSentMark(DeviceTable[device], kProbeIcmp), 0);
  EXPECT_EQ(DeviceTable[device].alive, 0);
}

// Takes CAP_NET_RAW from the calling thread only, so it can open no raw socket.
bool DropRawSocketsForThisThread() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
  return ::syscall(SYS_capset, &header, data) == 0;
}

TEST_F(ProbeLabTest, ScannerThatCannotOpenItsSocketLogsUnlessAborted) {
  TempDir dir;
  ::mkdir(dir.File("log").c_str(), 0755);
  testing::EngineConfig config(dir.File("install"), dir.File("project"), dir.File("log"));
  EngineLogForgetFolder();
  const std::string logPath = dir.File("log/Holdvane.log");
  for (const uint32_t abort : {1u, 0u}) {
    SCOPED_TRACE(abort ? "aborted" : "not aborted");
    DeviceCount = 0;
    AddDevice(kAnswering[0], HostAt(kAnswering[0]).mac);
    SearchAbort = abort;
    int result = -1;
    // A host namespace allows no ping sockets, and without CAP_NET_RAW no raw socket opens.
    lab::RunInNamespace(
        HostAt(kAnswering[1]).namespaceName,
        [&] {
          ASSERT_TRUE(DropRawSocketsForThisThread());
          result = Icmp_Scanner1();
        },
        nullptr);
    EXPECT_EQ(result, kIcmpOpenFailed);
    const std::string log = ReadWholeFile(logPath);
    if (abort) {
      EXPECT_TRUE(log.empty());
      continue;
    }
    ASSERT_EQ(log.size(), 2u * kEngineLogLineBytes);
    EngineLogRecord line;
    std::memcpy(&line, log.data() + kEngineLogLineBytes, sizeof line);
    EXPECT_EQ(std::string(line.functionNumber, 4), "1102");
    EXPECT_EQ(std::string(line.messageNumber, 4), "0001");
    EXPECT_EQ(line.level, 'C');
    EXPECT_STREQ(line.functionName, "Icmp_Scanner1");
    const std::string text = platform::Cp932ToUtf8(std::string(line.text, strnlen(line.text, 256)));
    EXPECT_EQ(text, " Switching Hub Netwokのスキャン処理で異常が発生しました。(1, 5)");
  }
  EngineLogForgetFolder();
}

}  // namespace
}  // namespace kestrin
