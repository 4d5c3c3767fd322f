// The host-resource poll against real agents on loopback: snmpsim serving HOST-RESOURCES data
// sets with the figures that matter (one data set per community), and net-snmp's snmpd reporting
// this machine. A search's query fills the device entry; a monitor's sample also keeps the
// host's snapshot and history files.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "common/host_resource_files.h"
#include "common/stored_data.h"
#include "engine/core/folders.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/device_poll/device_poll_budget.h"
#include "engine/device_poll/device_sysdescr.h"
#include "engine/device_poll/host_resource_parsers.h"
#include "engine/device_poll/host_resource_poll.h"
#include "engine/device_poll/host_resource_sample.h"
#include "engine/device_poll/host_resource_summary.h"
#include "engine/device_poll/host_resource_tables.h"
#include "engine/device_poll/printer_ups.h"
#include "engine/device_poll/snmp_probe_pass.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_callbacks.h"
#include "platform/codepage.h"
#include "tests/engine/snmp/snmp_poll_fixture.h"
#include "tests/support/fake_snmp_agent.h"
#include "tests/support/snmp_agents.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {
namespace {

constexpr const char* kRam = "1.3.6.1.2.1.25.2.1.2";
constexpr const char* kVirtual = "1.3.6.1.2.1.25.2.1.3";
constexpr const char* kFixed = "1.3.6.1.2.1.25.2.1.4";
constexpr const char* kNetworkDisk = "1.3.6.1.2.1.25.2.1.10";
constexpr const char* kPastTheTable = "1.3.6.1.2.1.25.2.1.11";

struct Storage {
  uint32_t index;
  const char* type;
  std::string description;
  int units;
  long long size, used;
};

// A host: users, processes, memory size (KB), processor loads and storage entries.
std::string Host(long long memoryKb, std::vector<int> loads, std::vector<Storage> storage,
                 int processes = 117) {
  std::vector<std::string> lines = {
      "1.3.6.1.2.1.1.3.0|67|100",
      "1.3.6.1.2.1.25.1.5.0|66|3",
      "1.3.6.1.2.1.25.1.6.0|66|" + std::to_string(processes),
      "1.3.6.1.2.1.25.2.2.0|2|" + std::to_string(memoryKb),
  };
  for (size_t i = 0; i < loads.size(); ++i) {
    lines.push_back("1.3.6.1.2.1.25.3.3.1.2." + std::to_string(196608 + i) + "|2|" +
                    std::to_string(loads[i]));
  }
  for (const Storage& s : storage) {
    const std::string row = "." + std::to_string(s.index);
    lines.push_back("1.3.6.1.2.1.25.2.3.1.1" + row + "|2|" + std::to_string(s.index));
    lines.push_back("1.3.6.1.2.1.25.2.3.1.2" + row + "|6|" + s.type);
    lines.push_back("1.3.6.1.2.1.25.2.3.1.3" + row + "|4|" + s.description);
    lines.push_back("1.3.6.1.2.1.25.2.3.1.4" + row + "|2|" + std::to_string(s.units));
    lines.push_back("1.3.6.1.2.1.25.2.3.1.5" + row + "|2|" + std::to_string(s.size));
    lines.push_back("1.3.6.1.2.1.25.2.3.1.6" + row + "|2|" + std::to_string(s.used));
  }
  return SnmprecText(lines);
}

std::vector<Storage> Rows130() {
  // The first 100 rows are disks of 1 MB each; rows beyond are far larger, so a disk total of
  // 100 shows that only the first 100 were asked.
  std::vector<Storage> rows;
  for (uint32_t i = 1; i <= 130; ++i) {
    rows.push_back(
        {i, kFixed, "/d" + std::to_string(i), 1048576, i <= 100 ? 1 : 1000, i <= 100 ? 1 : 500});
  }
  return rows;
}

std::vector<Storage> Disks(int count) {
  std::vector<Storage> rows = {{1, kRam, "Physical memory", 1024, 16777216, 4194304}};
  for (int i = 0; i < count; ++i) {
    rows.push_back(
        {uint32_t(31 + i), kFixed, "/data" + std::to_string(i), 4096, 262144, 65536 * (i + 1)});
  }
  return rows;
}

std::map<std::string, std::string> DataSets() {
  return {
      {"memory1", Host(1, {7}, {})},
      {"memory2g", Host(2097152, {10, 20, 30, 41}, {})},
      {"memory32g", Host(33554432, {0, 0}, {})},
      {"rows130", Host(1024, {5}, Rows130())},
      {"types",
       Host(8388608, {50},
            {
                {1, kRam, "Physical memory", 1024, 8388608, 2097152},
                {3, kVirtual, "Virtual memory", 1024, 16777216, 8388608},
                {31, kFixed, "C:\\ Label:System  Serial Number 5a3c21f0", 4096, 262144, 131072},
                {32, kNetworkDisk, "/mnt/share", 4096, 262144, 262144},
                {33, kPastTheTable, "/odd", 4096, 262144, 262144},
            })},
      {"disks1", Host(16777216, {12, 14}, Disks(1))},
      {"disks2", Host(16777216, {12, 14}, Disks(2))},
      {"ramonly", Host(16777216, {3},
                       {{1, kRam, "Physical memory", 1024, 16777216, 4194304},
                        {3, kVirtual, "Virtual memory", 1024, 16777216, 1}})},
  };
}

uint16_t U16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

uint32_t U32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// A host's users (9), processes (51) and memory (2,048 KB) on the agent double.
void HostSystemObjects(FakeSnmpAgent& agent) {
  agent.SetObject("1.3.6.1.2.1.25.1.5.0",
                  platform::SnmpNumberValue(platform::SnmpSyntax::kGauge32, 9));
  agent.SetObject("1.3.6.1.2.1.25.1.6.0",
                  platform::SnmpNumberValue(platform::SnmpSyntax::kGauge32, 51));
  agent.SetObject("1.3.6.1.2.1.25.2.2.0", platform::SnmpIntegerValue(2048));
}

class HostResourcePeerTest : public SnmpLayerFixture {
 protected:
  static void SetUpTestSuite() {
    snmpsim_ = std::make_unique<SnmpsimAgent>(DataSets());
    snmpd_ = std::make_unique<SnmpdAgent>("rocommunity netsnmp 127.0.0.1\n", "netsnmp");
  }
  static void TearDownTestSuite() {
    snmpsim_.reset();
    snmpd_.reset();
  }

  void SetUp() override {
    SnmpLayerFixture::SetUp();
    ASSERT_TRUE(DeviceTableAllocate());
    DeviceCount = 0;
    saved_ = EngineSettings;
    savedFolders_ = Folders;
    Folders.devs = platform::Utf8ToUtf16(devs_.Path());
    SearchAbort = 0;
  }
  void TearDown() override {
    SnmpLayerFixture::TearDown();
    DevicePollBudgetReset();
    EngineSettings = saved_;
    Folders = savedFolders_;
    HostSampleClockRead = StampNowA;
    DeviceTableFree();
  }

  // A device of the search's table on the agent's address that asks in `community`.
  static DeviceEntry& Device(const char* community) {
    DeviceEntry& d = DeviceEntryCreate(DeviceCount++, 1000);
    std::strcpy(d.addressText, "127.0.0.1");
    d.addressNet = htonl(INADDR_LOOPBACK);
    std::strcpy(d.community, community);
    d.selectionMarks[kSelectSnmpPoll] = 1;
    return d;
  }

  // A monitor's copy of a host, as the monitor prepares it.
  struct MonitorCopy {
    DeviceEntry device{};
    HostResourceTables tables{};
    explicit MonitorCopy(const char* community, uint16_t sizeUnit = 1024) {
      const uint8_t mac[8] = {0x00, 0x1B, 0x21, 0x3C, 0x4D, 0x5E};
      std::memcpy(device.mac, mac, sizeof mac);
      std::strcpy(device.addressText, "127.0.0.1");
      std::strcpy(device.community, community);
      device.sizeUnit = sizeUnit;
      HostResourceTablesClear(tables);
      device.hostTables = &tables;
    }
  };

  std::string DevsFile(const std::string& suffix) {
    return devs_.File("00-1B-21-3C-4D-5E" + suffix);
  }

  static std::unique_ptr<SnmpsimAgent> snmpsim_;
  static std::unique_ptr<SnmpdAgent> snmpd_;
  ControlRecord saved_{};
  EngineFolders savedFolders_;
  TempDir devs_;
};

std::unique_ptr<SnmpsimAgent> HostResourcePeerTest::snmpsim_;
std::unique_ptr<SnmpdAgent> HostResourcePeerTest::snmpd_;

TEST_F(HostResourcePeerTest, SearchQueriesGiveTheFiguresOfTheirHosts) {
  ASSERT_TRUE(snmpsim_->Running()) << snmpsim_->Log();
  UseAgent(snmpsim_->Port(), 4);
  EngineSettings.diskSizeUnit = 1;  // 1024
  DeviceEntry& memory1 = Device("memory1");
  DeviceEntry& memory2g = Device("memory2g");
  DeviceEntry& memory32g = Device("memory32g");
  DeviceEntry& rows130 = Device("rows130");
  DeviceEntry& types = Device("types");
  DeviceEntry& silent = Device("nobody");
  DeviceEntry& unmarked = Device("memory1");
  unmarked.selectionMarks[kSelectSnmpPoll] = 0;
  types.memoryThreshold = 25;
  types.storageThreshold = 100;
  types.cpuThreshold = 50;
  types.processThreshold = 118;

  EXPECT_EQ(HostResourceScan(), 0);

  const struct {
    const char* name;
    const DeviceEntry& d;
    uint32_t memoryMb;
    uint16_t memoryCode;
    uint8_t cpu;
    uint16_t processors, storage;
  } cases[] = {
      {"1 KB", memory1, 1, 1, 7, 1, 0},
      {"2 GB, four loads", memory2g, 2048, 2048, 25, 4, 0},
      {"32 GB, two idle loads", memory32g, 32768, 0x8020, 0, 2, 0},
      {"130 storage rows", rows130, 1, 1, 5, 1, 100},
      {"types", types, 8192, 8192, 50, 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.d.selectionMarks[kSelectHostAnswered], 1);
    EXPECT_EQ(c.d.memoryMb, c.memoryMb);
    EXPECT_EQ(c.d.sizeCodes[0], c.memoryCode);
    EXPECT_EQ(c.d.valueBlock[kHostValueCpu], c.cpu);
    EXPECT_EQ(c.d.processorRows, c.processors);
    EXPECT_EQ(c.d.storageRows, c.storage);
    EXPECT_EQ(U16(c.d.valueBlock + kHostValueUsers), 3);
    EXPECT_EQ(U16(c.d.valueBlock + kHostValueProcesses), 117);
    EXPECT_EQ(c.d.hostTables, nullptr);
  }
  EXPECT_EQ(rows130.hostResourceBytes[kHostDiskCountByte], 100);
  EXPECT_EQ(rows130.diskTotal, 100u) << "only the first 100 rows are asked";
  EXPECT_EQ(rows130.diskUsed, 100u);
  EXPECT_EQ(rows130.valueBlock[kHostValueDisk], 100);

  // RAM 25 %; disks: the fixed disk (1,024 MB, half used) and the network disk (full); virtual
  // memory and the type past the table are no disks.
  EXPECT_EQ(types.valueBlock[kHostValueMemory], 25);
  EXPECT_EQ(types.hostResourceBytes[kHostDiskCountByte], 2);
  EXPECT_EQ(types.diskTotal, 2048u);
  EXPECT_EQ(types.diskUsed, 1536u);
  EXPECT_EQ(types.valueBlock[kHostValueDisk], 75);
  EXPECT_EQ(types.sizeCodes[1], 2);
  EXPECT_EQ(types.hostAlertBits, kHostAlertCpu | kHostAlertMemory | kHostAlertStorage);

  EXPECT_EQ(silent.selectionMarks[kSelectHostAnswered], 0);
  EXPECT_EQ(silent.memoryMb, 0u);
  EXPECT_EQ(unmarked.selectionMarks[kSelectHostAnswered], 0);
  EXPECT_EQ(unmarked.memoryMb, 0u);
}

TEST_F(HostResourcePeerTest, SizeUnitOfTheSettingsScalesTheDisks) {
  ASSERT_TRUE(snmpsim_->Running()) << snmpsim_->Log();
  UseAgent(snmpsim_->Port(), 4);
  EngineSettings.diskSizeUnit = 2;  // 1000
  DeviceEntry& types = Device("types");
  EXPECT_EQ(HostResourceScan(), 0);
  EXPECT_EQ(types.sizeUnit, 1000);
  EXPECT_EQ(types.diskTotal, 2 * 1073u);
  EXPECT_EQ(types.sizeCodes[1], 2);
}

TEST_F(HostResourcePeerTest, ASampleKeepsSnapshotsAndHistories) {
  ASSERT_TRUE(snmpsim_->Running()) << snmpsim_->Log();
  UseAgent(snmpsim_->Port(), 4);
  static StampRecordA clock{};
  HostSampleClockRead = [](StampRecordA* now) { return *now = clock, 0; };
  SecondsToStampA(&clock, 0x2F000000, kStampBaseYear);
  const int month = clock.month;
  const std::string history = HostHistorySuffix(month);
  const std::string storageHistory = StorageHistorySuffix(month);
  const int next = month % 12 + 1;
  for (const std::string& suffix : {HostHistorySuffix(next), StorageHistorySuffix(next)}) {
    WriteWholeFile(DevsFile(suffix), "years ago");
    FileWrittenAt(DevsFile(suffix), "20200115120000");
  }

  MonitorCopy first("disks1");
  first.device.memoryThreshold = 25;
  EXPECT_EQ(HostResourcePollSlot(7, first.device), 0);
  EXPECT_EQ(first.device.hostResourceBytes[kHostDiskCountByte], 1);
  EXPECT_EQ(first.device.valueBlock[kHostValueMemory], 25);
  EXPECT_EQ(first.device.valueBlock[kHostValueCpu], 13);
  EXPECT_EQ(first.device.hostAlertBits, kHostAlertMemory);
  EXPECT_FALSE(FileExists(DevsFile(HostHistorySuffix(next))));
  EXPECT_FALSE(FileExists(DevsFile(StorageHistorySuffix(next))));

  std::string sys = ReadWholeFile(DevsFile(kHostSnapshotSuffix));
  ASSERT_EQ(sys.size(), 552u);
  EXPECT_EQ(U32(sys, 0), 0xFFFFFFFFu);
  EXPECT_EQ(U32(sys, 4), 0x2F000000u);
  EXPECT_EQ(U32(sys, 12), 3u);
  EXPECT_EQ(U32(sys, 20), 117u);
  EXPECT_EQ(U32(sys, 24), 16384u);
  EXPECT_EQ(U32(sys, 28), 2u);
  EXPECT_EQ(U32(sys, 52), 196608u);
  EXPECT_EQ(U32(sys, 60), 12u);
  EXPECT_EQ(U32(sys, 68), 196609u);
  EXPECT_EQ(U32(sys, 76), 14u);
  std::string sto = ReadWholeFile(DevsFile(kStorageSnapshotSuffix));
  ASSERT_EQ(sto.size(), 32u + 20 + 7);
  EXPECT_EQ(U32(sto, 0), 1u);
  EXPECT_EQ(U32(sto, 4), 59u);
  EXPECT_EQ(U32(sto, 8), 0xFFFFFFFFu);
  EXPECT_EQ(U32(sto, 20), 4096u);  // RAM used: 4,194,304 KB
  EXPECT_EQ(U32(sto, 32), 3u);
  EXPECT_EQ(U32(sto, 36), 4096u);
  EXPECT_EQ(U32(sto, 40), 1024u);
  EXPECT_EQ(U32(sto, 44), 0xFFFFFFFFu);
  EXPECT_EQ(U32(sto, 48), 256u);
  EXPECT_EQ(sto.substr(52), std::string("/data0\0", 7));
  EXPECT_EQ(ReadWholeFile(DevsFile(history)).size(), 28u + 16);
  EXPECT_EQ(ReadWholeFile(DevsFile(storageHistory)).size(), 20u + 16 + 7);

  // The second sample keeps the first as its previous values; the history grows by a record.
  SecondsToStampA(&clock, 0x2F000100, kStampBaseYear);
  MonitorCopy second("disks1");
  EXPECT_EQ(HostResourcePollSlot(7, second.device), 0);
  sys = ReadWholeFile(DevsFile(kHostSnapshotSuffix));
  EXPECT_EQ(U32(sys, 0), 0x2F000000u);
  EXPECT_EQ(U32(sys, 4), 0x2F000100u);
  EXPECT_EQ(U32(sys, 56), 12u);
  sto = ReadWholeFile(DevsFile(kStorageSnapshotSuffix));
  EXPECT_EQ(U32(sto, 8), 0x2F000000u);
  EXPECT_EQ(U32(sto, 16), 4096u);
  EXPECT_EQ(U32(sto, 44), 256u);
  EXPECT_EQ(ReadWholeFile(DevsFile(history)).size(), 2 * (28u + 16));

  // A second disk: no previous value is carried over.
  MonitorCopy third("disks2");
  EXPECT_EQ(HostResourcePollSlot(7, third.device), 0);
  sto = ReadWholeFile(DevsFile(kStorageSnapshotSuffix));
  EXPECT_EQ(U32(sto, 0), 2u);
  for (size_t at : {8u, 16u, 24u, 32u + 24 + 0, 32u + 24 + 8}) {
    EXPECT_EQ(U32(sto, at), 0xFFFFFFFFu) << at;
  }
  EXPECT_EQ(U32(sto, 32 + 24 + 12), 512u);
}

TEST_F(HostResourcePeerTest, RamOnlyHostWritesNoStorageFilesAndKeepsItsDiskFields) {
  ASSERT_TRUE(snmpsim_->Running()) << snmpsim_->Log();
  UseAgent(snmpsim_->Port(), 4);
  MonitorCopy copy("ramonly");
  copy.device.memoryThreshold = 1;
  copy.device.diskTotal = 77;
  EXPECT_EQ(HostResourcePollSlot(3, copy.device), 0);
  EXPECT_EQ(copy.device.valueBlock[kHostValueMemory], 25);
  EXPECT_EQ(copy.device.hostAlertBits, 0) << "no memory alert without a disk";
  EXPECT_EQ(copy.device.diskTotal, 77u);
  EXPECT_TRUE(FileExists(DevsFile(kHostSnapshotSuffix)));
  EXPECT_FALSE(FileExists(DevsFile(kStorageSnapshotSuffix)));
}

TEST_F(HostResourcePeerTest, ADecemberSampleEmptiesJanuary) {
  ASSERT_TRUE(snmpsim_->Running()) << snmpsim_->Log();
  UseAgent(snmpsim_->Port(), 4);
  HostSampleClockRead = [](StampRecordA* now) {
    return SecondsToStampA(now, StampToSecondsA("20261215103000", kStampBaseYear), kStampBaseYear);
  };
  for (const char* suffix : {".sys.01.his", ".sto.01.his"}) {
    WriteWholeFile(DevsFile(suffix), "old");
    FileWrittenAt(DevsFile(suffix), "20260131230000");
  }
  MonitorCopy copy("disks1");
  EXPECT_EQ(HostResourcePollSlot(0, copy.device), 0);
  EXPECT_FALSE(FileExists(DevsFile(".sys.01.his")));
  EXPECT_FALSE(FileExists(DevsFile(".sto.01.his")));
  EXPECT_TRUE(FileExists(DevsFile(".sys.12.his")));
  EXPECT_TRUE(FileExists(DevsFile(".sto.12.his")));
}

TEST_F(HostResourcePeerTest, AHostThatDoesNotAnswerWritesNothingButEmptiesNextMonth) {
  UseAgent(FreeLoopbackPort(), 20);
  HostSampleClockRead = [](StampRecordA* now) {
    return SecondsToStampA(now, StampToSecondsA("20260310000000", kStampBaseYear), kStampBaseYear);
  };
  WriteWholeFile(DevsFile(".sys.04.his"), "old");
  FileWrittenAt(DevsFile(".sys.04.his"), "20250430230000");
  // April's storage history was written this year: the clock has been set back since (NTP
  // correcting a clock that ran ahead, a machine started on a wrong date). It stays.
  WriteWholeFile(DevsFile(".sto.04.his"), "this year");
  FileWrittenAt(DevsFile(".sto.04.his"), "20260401080000");
  MonitorCopy copy("disks1");
  EXPECT_EQ(HostResourcePollSlot(0, copy.device), 0);
  EXPECT_FALSE(FileExists(DevsFile(kHostSnapshotSuffix)));
  EXPECT_FALSE(FileExists(DevsFile(".sys.04.his")));
  EXPECT_EQ(ReadWholeFile(DevsFile(".sto.04.his")), "this year");
  // A MAC whose first four bytes are 0 names no files.
  WriteWholeFile(devs_.File("00-00-00-00-4D-5E.sys.04.his"), "old");
  FileWrittenAt(devs_.File("00-00-00-00-4D-5E.sys.04.his"), "20250430230000");
  copy.device.mac[0] = copy.device.mac[1] = copy.device.mac[2] = copy.device.mac[3] = 0;
  EXPECT_EQ(HostResourcePollSlot(0, copy.device), 0);
  EXPECT_TRUE(FileExists(devs_.File("00-00-00-00-4D-5E.sys.04.his")));
}

TEST_F(HostResourcePeerTest, NamesOthersPutInTheWayAreNeitherFollowedNorWaitedOn) {
  ASSERT_TRUE(snmpsim_->Running()) << snmpsim_->Log();
  UseAgent(snmpsim_->Port(), 4);
  HostSampleClockRead = [](StampRecordA* now) {
    return SecondsToStampA(now, StampToSecondsA("20260310000000", kStampBaseYear), kStampBaseYear);
  };
  TempDir elsewhere;
  const std::string target = elsewhere.File("precious");
  WriteWholeFile(target, "keep me");
  ASSERT_EQ(::symlink(target.c_str(), DevsFile(kHostSnapshotSuffix).c_str()), 0);
  ASSERT_EQ(::symlink(target.c_str(), DevsFile(".sto.03.his").c_str()), 0);
  ASSERT_EQ(::mkfifo(DevsFile(".sys.03.his").c_str(), 0660), 0);
  MonitorCopy copy("disks1");
  EXPECT_EQ(HostResourcePollSlot(1, copy.device), 0);
  EXPECT_EQ(ReadWholeFile(target), "keep me");
  EXPECT_TRUE(FileExists(DevsFile(kStorageSnapshotSuffix)));
}

TEST_F(HostResourcePeerTest, NetSnmpHostAnswersQueryAndSample) {
  ASSERT_TRUE(snmpd_->Running()) << snmpd_->Log();
  UseAgent(snmpd_->Port(), 1);
  DeviceEntry& host = Device("netsnmp");
  EXPECT_EQ(HostResourceScan(), 0);
  EXPECT_EQ(host.selectionMarks[kSelectHostAnswered], 1);
  // snmpd reports processor loads only after its first minute: the walk may find no row.
  EXPECT_GT(host.memoryMb, 0u);
  EXPECT_GT(host.storageRows, 0);
  EXPECT_GT(U16(host.valueBlock + kHostValueProcesses), 0);

  MonitorCopy copy("netsnmp");
  EXPECT_EQ(HostResourcePollSlot(74, copy.device), 0);
  EXPECT_EQ(copy.device.memoryMb, host.memoryMb);
  EXPECT_EQ(ReadWholeFile(DevsFile(kHostSnapshotSuffix)).size(), 552u);
  if (copy.device.hostResourceBytes[kHostDiskCountByte] > 0) {
    EXPECT_TRUE(FileExists(DevsFile(kStorageSnapshotSuffix)));
  }
}

TEST_F(HostResourcePeerTest, ALateAnswerIsDroppedAndTheNextHostGetsItsOwn) {
  FakeSnmpAgent agent;
  HostSystemObjects(agent);
  std::mutex lateMutex;
  std::vector<std::thread> late;
  agent.SetResponder([&late, &lateMutex](FakeSnmpAgent& a, const platform::SnmpMessage& request,
                                         const sockaddr_in& from) {
    platform::SnmpMessage answer = a.Answer(request);
    if (request.community != "late") {
      a.Reply(answer, from);
      return;
    }
    // Well past the request's tries (1 s at this speed, 2 s when asked again), while the next
    // host is asked.
    answer.pdu.varbinds[0].value = platform::SnmpNumberValue(platform::SnmpSyntax::kGauge32, 999);
    std::lock_guard lock(lateMutex);
    late.emplace_back([&a, answer, from] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2600));
      a.Reply(answer, from);
    });
  });
  UseAgent(agent.Port(), 5);
  DeviceEntry& slow = Device("late");
  DeviceEntry& next = Device("public");
  EXPECT_EQ(HostResourceScan(), 0);
  {
    std::lock_guard lock(lateMutex);
    for (std::thread& t : late) t.join();
  }
  EXPECT_EQ(slow.selectionMarks[kSelectHostAnswered], 0);
  EXPECT_EQ(U16(slow.valueBlock + kHostValueUsers), 0);
  EXPECT_EQ(U16(next.valueBlock + kHostValueUsers), 9);
  EXPECT_EQ(U16(next.valueBlock + kHostValueProcesses), 51);
  EXPECT_EQ(next.memoryMb, 2u);
}

// An answer to a walk of the processor column past the row asked, as many rows as asked for: a
// column without end. With `repeat`, every row names the OID asked instead: answers that do not
// move on.
void AnswerProcessorRows(FakeSnmpAgent& agent, const platform::SnmpMessage& request,
                         const sockaddr_in& from, bool repeat = false) {
  platform::SnmpOid column;
  platform::SnmpOidFromText(kOidHrProcessorLoad, column);
  const platform::SnmpOid& asked = request.pdu.varbinds[0].name;
  platform::SnmpMessage answer = request;
  answer.pdu.type = platform::SnmpPduType::kResponse;
  answer.pdu.errorStatus = answer.pdu.errorIndex = 0;
  answer.pdu.varbinds.clear();
  platform::SnmpOid next = asked;
  if (next.size() == column.size()) next.push_back(0);
  for (int32_t i = 0; i < std::max(request.pdu.errorIndex, 1); ++i) {
    if (!repeat) ++next.back();
    answer.pdu.varbinds.push_back({next, platform::SnmpIntegerValue(7)});
  }
  agent.Reply(answer, from);
}

bool WalksProcessors(const platform::SnmpMessage& request) {
  platform::SnmpOid column;
  platform::SnmpOidFromText(kOidHrProcessorLoad, column);
  return request.pdu.type != platform::SnmpPduType::kGet &&
         platform::SnmpOidStartsWith(request.pdu.varbinds[0].name, column);
}

// A monitor whose host walks a processor column without end stops asking once the engine stops:
// the stop comes with the fifth request of the walk, and no request follows it.
TEST_F(HostResourcePeerTest, AnEngineStopEndsAMonitorsWalkAtItsNextRequest) {
  constexpr int kStopAt = 5;
  FakeSnmpAgent agent;
  HostSystemObjects(agent);
  std::atomic<int> walked{0};
  agent.SetResponder(
      [&](FakeSnmpAgent& a, const platform::SnmpMessage& request, const sockaddr_in& from) {
        if (!WalksProcessors(request)) {
          a.Reply(a.Answer(request), from);
          return;
        }
        if (++walked == kStopAt) ControlWordChange(EngineStopping, 0, kEngineStoppingBit);
        AnswerProcessorRows(a, request, from);
      });
  UseAgent(agent.Port(), 5);
  MonitorCopy copy("public");
  EXPECT_EQ(HostResourcePollSlot(9, copy.device), 0);
  ControlWordChange(EngineStopping, kEngineStoppingBit, 0);
  EXPECT_EQ(walked.load(), kStopAt);
}

// The storage entries of a host with two disks, on the agent double.
void TwoDisks(FakeSnmpAgent& agent) {
  platform::SnmpOid fixedDisk;
  platform::SnmpOidFromText("1.3.6.1.2.1.25.2.1.4", fixedDisk);
  for (const int i : {1, 2}) {
    const std::string row = "." + std::to_string(i);
    agent.SetObject("1.3.6.1.2.1.25.2.3.1.1" + row, platform::SnmpIntegerValue(i));
    agent.SetObject("1.3.6.1.2.1.25.2.3.1.2" + row, platform::SnmpOidValue(fixedDisk));
    agent.SetObject("1.3.6.1.2.1.25.2.3.1.3" + row,
                    platform::SnmpBytesValue(platform::SnmpSyntax::kOctetString, "/d" + row));
    agent.SetObject("1.3.6.1.2.1.25.2.3.1.4" + row, platform::SnmpIntegerValue(4096));
    agent.SetObject("1.3.6.1.2.1.25.2.3.1.5" + row, platform::SnmpIntegerValue(262144));
    agent.SetObject("1.3.6.1.2.1.25.2.3.1.6" + row, platform::SnmpIntegerValue(65536 * i));
  }
}

// A monitor's sample stopped among the storage entries leaves the host's storage snapshot and
// history as the last whole sample wrote them: the entries it did not reach would have counted as
// no disk.
TEST_F(HostResourcePeerTest, ASampleStoppedAmongTheStorageEntriesLeavesTheStorageFiles) {
  HostSampleClockRead = [](StampRecordA* now) {
    return SecondsToStampA(now, StampToSecondsA("20260310000000", kStampBaseYear), kStampBaseYear);
  };
  FakeSnmpAgent agent;
  HostSystemObjects(agent);
  TwoDisks(agent);
  UseAgent(agent.Port(), 5);
  MonitorCopy whole("public");
  ASSERT_EQ(HostResourcePollSlot(4, whole.device), 0);
  const std::string snapshot = ReadWholeFile(DevsFile(kStorageSnapshotSuffix));
  const std::string history = ReadWholeFile(DevsFile(".sto.03.his"));
  ASSERT_FALSE(snapshot.empty());
  agent.SetResponder(
      [](FakeSnmpAgent& a, const platform::SnmpMessage& request, const sockaddr_in& from) {
        if (platform::SnmpOidToText(request.pdu.varbinds[0].name) == "1.3.6.1.2.1.25.2.3.1.5.2") {
          ControlWordChange(EngineStopping, 0, kEngineStoppingBit);
        }
        a.Reply(a.Answer(request), from);
      });
  MonitorCopy stopped("public");
  EXPECT_EQ(HostResourcePollSlot(4, stopped.device), 0);
  ControlWordChange(EngineStopping, kEngineStoppingBit, 0);
  EXPECT_EQ(ReadWholeFile(DevsFile(kStorageSnapshotSuffix)), snapshot);
  EXPECT_EQ(ReadWholeFile(DevsFile(".sto.03.his")), history);
}

// A search's query cut among the storage entries (stopped, or its agent gone) does not mark the
// host answered with the disks it reached: the device keeps no disk figures and no storage alert
// of half its disks. A column the agent refuses ends the loop as an answer does: the entries read
// stand.
TEST_F(HostResourcePeerTest, ASearchsQueryCutAmongTheStorageEntriesLeavesTheHostUnanswered) {
  enum class Cut { kStop, kSilence, kRefusal };
  const struct {
    const char* name;
    Cut cut;
    uint8_t answered;
    uint32_t diskTotal;
    uint16_t alerts;
  } cases[] = {
      {"search stopped", Cut::kStop, 0, 0, 0},
      {"agent gone", Cut::kSilence, 0, 0, 0},
      {"column refused", Cut::kRefusal, 1, 2048, kHostAlertStorage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSnmpAgent agent;
    HostSystemObjects(agent);
    TwoDisks(agent);
    agent.SetResponder(
        [&c](FakeSnmpAgent& a, const platform::SnmpMessage& request, const sockaddr_in& from) {
          const std::string asked = platform::SnmpOidToText(request.pdu.varbinds[0].name);
          if (asked == "1.3.6.1.2.1.25.2.3.1.5.2") {
            if (c.cut == Cut::kSilence) return;
            if (c.cut == Cut::kStop) SearchAbort = 1;
          }
          platform::SnmpMessage answer = a.Answer(request);
          if (c.cut == Cut::kRefusal && asked == "1.3.6.1.2.1.25.2.3.1.6.2") {
            answer.pdu.errorStatus = platform::kSnmpNoSuchName;
            answer.pdu.errorIndex = 1;
          }
          a.Reply(answer, from);
        });
    UseAgent(agent.Port(), 20);
    DeviceCount = 0;
    DeviceEntry& host = Device("public");
    host.storageThreshold = 20;  // the first disk is 25 % full
    EXPECT_EQ(HostResourceScan(), 0);
    SearchAbort = 0;
    EXPECT_EQ(host.selectionMarks[kSelectHostAnswered], c.answered);
    EXPECT_EQ(host.diskTotal, c.diskTotal);
    EXPECT_EQ(host.hostResourceBytes[kHostDiskCountByte], c.answered != 0 ? 2 : 0);
    EXPECT_EQ(host.hostAlertBits, c.alerts);
    EXPECT_EQ(U16(host.valueBlock + kHostValueUsers), 9) << "the values before the disks stand";
  }
}

// A host that answers in SNMPv1 with a processor column that never ends is asked no more than a
// host's poll may ask, in a search and in a monitor alike, and the log says so: the search does
// not wait behind it for days, and a stop is not the only end.
TEST_F(HostResourcePeerTest, AHostsWalkWithoutEndEndsAtItsPollsBound) {
  FakeSnmpAgent agent;
  HostSystemObjects(agent);
  agent.SetResponder(
      [](FakeSnmpAgent& a, const platform::SnmpMessage& request, const sockaddr_in& from) {
        if (WalksProcessors(request)) {
          AnswerProcessorRows(a, request, from);
        } else {
          a.Reply(a.Answer(request), from);
        }
      });
  UseAgent(agent.Port(), 5, platform::SnmpVersion::kV1);
  DeviceEntry& host = Device("public");
  EXPECT_EQ(HostResourceScan(), 0);
  MonitorCopy copy("public");
  EXPECT_EQ(HostResourcePollSlot(3, copy.device), 0);
  EXPECT_LE(agent.Received().size(), 2 * (kHostPollRequestBudget + 1));
  EXPECT_EQ(host.selectionMarks[kSelectHostAnswered], 0);
  size_t cut = 0;
  for (const LogLine& line : Logged()) {
    cut += line.text == " SNMP poll cut by its limit:[127.0.0.1      ] 2000 requests" ? 1 : 0;
  }
  EXPECT_EQ(cut, 2u);
}

// Five hostile hosts, which answer SNMP at once but every request after it slowly and walk a
// processor column without end, each hold their poll to its own bound (120 s): the device polls
// of a search together end at their bound (300 s). The third host is cut, the last two are never
// asked for their resources, and the log names what was left; a later stage of the same search
// asks nothing more.
TEST_F(HostResourcePeerTest, FiveSlowHostileHostsHoldTheSearchsDevicePollsNoLongerThanTheirBound) {
  FakeSnmpAgent agent;
  HostSystemObjects(agent);
  agent.SetObject(kOidSysDescr,
                  platform::SnmpBytesValue(platform::SnmpSyntax::kOctetString, "Linux hostile"));
  std::mutex askedMutex;
  std::map<std::string, int> walksAsked;  // community -> requests of the processor walk
  int asked = 0;
  agent.SetResponder(
      [&](FakeSnmpAgent& a, const platform::SnmpMessage& request, const sockaddr_in& from) {
        {
          std::lock_guard lock(askedMutex);
          ++asked;
          if (WalksProcessors(request)) ++walksAsked[request.community];
        }
        if (WalksProcessors(request)) {
          AnswerProcessorRows(a, request, from);
        } else {
          a.Reply(a.Answer(request), from);
        }
      });
  // Every answer takes a tenth of a request's time-out; at this clock a host's bound is 2.4 s and
  // the search's 6 s.
  constexpr uint32_t kDivisor = 50;
  FakeSnmpAgent::Faults slow;
  slow.delayMs = 500 / kDivisor;
  agent.SetFaults(slow);
  UseAgent(agent.Port(), kDivisor);
  DevicePollBudgetReset();
  const char* const hosts[] = {"h1", "h2", "h3", "h4", "h5"};
  for (const char* community : hosts) {
    DeviceEntry& host = Device(community);
    host.alive = 1;
    host.selectionMarks[kSelectSnmpPoll] = 0;
  }

  EXPECT_EQ(SnmpProbePass(), 0);
  EXPECT_EQ(HostResourceScan(), 0);

  std::map<std::string, int> walked;
  {
    std::lock_guard lock(askedMutex);
    walked = walksAsked;
  }
  EXPECT_GT(walked["h1"], 0);
  EXPECT_GT(walked["h2"], 0);
  EXPECT_GT(walked["h3"], 0);
  EXPECT_EQ(walked.count("h4"), 0u);
  EXPECT_EQ(walked.count("h5"), 0u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(DeviceTable[size_t(i)].selectionMarks[kSelectSnmpPoll], 1) << hosts[i];
    EXPECT_EQ(DeviceTable[size_t(i)].selectionMarks[kSelectHostAnswered], 0) << hosts[i];
  }
  const auto linesWith = [](const std::string& text) {
    size_t n = 0;
    for (const LogLine& line : Logged()) n += line.text.find(text) != std::string::npos;
    return n;
  };
  EXPECT_EQ(linesWith(" SNMP device polls cut by the search's limit of 300 s: 3 host-resource "
                      "polls left, the first [127.0.0.1      ]"),
            1u);
  EXPECT_EQ(linesWith(" SNMP poll cut by its limit:[127.0.0.1      ] 120 s"), 2u)
      << "the first two hosts, by their own bound";

  // The search's time is spent: a further stage asks nothing.
  int before = 0;
  {
    std::lock_guard lock(askedMutex);
    before = asked;
  }
  EXPECT_EQ(PrinterUpsScan(kPollPrinters), 0);
  {
    std::lock_guard lock(askedMutex);
    EXPECT_EQ(asked, before);
  }
  EXPECT_EQ(linesWith(" SNMP device polls cut by the search's limit of 300 s: 5 printer polls "
                      "left"),
            1u);
}

// A walk whose answers do not move on ends with the rows it read, for a host as for a hub: the
// host's storage is still read and summed up, and the log says which walk it was.
TEST_F(HostResourcePeerTest, AWalkThatDoesNotMoveOnEndsWithItsRowsAsForAHub) {
  FakeSnmpAgent agent;
  HostSystemObjects(agent);
  agent.SetObject("1.3.6.1.2.1.25.2.3.1.1.1", platform::SnmpIntegerValue(1));
  platform::SnmpOid fixedDisk;
  ASSERT_TRUE(platform::SnmpOidFromText("1.3.6.1.2.1.25.2.1.4", fixedDisk));
  agent.SetObject("1.3.6.1.2.1.25.2.3.1.2.1", platform::SnmpOidValue(fixedDisk));
  agent.SetObject("1.3.6.1.2.1.25.2.3.1.3.1",
                  platform::SnmpBytesValue(platform::SnmpSyntax::kOctetString, "/"));
  agent.SetObject("1.3.6.1.2.1.25.2.3.1.4.1", platform::SnmpIntegerValue(4096));
  agent.SetObject("1.3.6.1.2.1.25.2.3.1.5.1", platform::SnmpIntegerValue(262144));
  agent.SetObject("1.3.6.1.2.1.25.2.3.1.6.1", platform::SnmpIntegerValue(131072));
  agent.SetResponder(
      [](FakeSnmpAgent& a, const platform::SnmpMessage& request, const sockaddr_in& from) {
        if (WalksProcessors(request)) {
          AnswerProcessorRows(a, request, from, true);
        } else {
          a.Reply(a.Answer(request), from);
        }
      });
  UseAgent(agent.Port(), 5);
  DeviceEntry& host = Device("public");
  EXPECT_EQ(HostResourceScan(), 0);
  EXPECT_EQ(host.selectionMarks[kSelectHostAnswered], 1);
  EXPECT_EQ(host.storageRows, 1);
  EXPECT_EQ(host.hostResourceBytes[kHostDiskCountByte], 1);
  size_t logged = 0;
  for (const LogLine& line : Logged()) {
    logged += line.text.find("the answers did not move on:[127.0.0.1      ]") != std::string::npos;
  }
  EXPECT_EQ(logged, 1u);
}

}  // namespace
}  // namespace kestrin::testing
