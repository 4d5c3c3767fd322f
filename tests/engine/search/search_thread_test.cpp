// The search as the manager and the phases meet it: Network_Scanner runs in this process, takes a
// request from its control word as the command loop sets it, and runs Search_Thread with every
// phase replaced by a recorder. A test manager reads the notices from the manager's slot. The
// cases are a table of search conditions x manual/timer -> the phases called and the notices.

#include "engine/search/search_thread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/control_record.h"
#include "common/mailslot_message.h"
#include "common/probe_faults.h"
#include "common/scan_log_record.h"
#include "common/stamp.h"
#include "engine/core/data_writes.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/search_counters.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/core/worker_latch.h"
#include "engine/probes/icmp_probe.h"
#include "engine/probes/netbios_scan.h"
#include "engine/search/network_scanner.h"
#include "engine/search/new_alert_delivery.h"
#include "engine/search/search_mails.h"
#include "engine/search/search_phases.h"
#include "engine/service/command_dispatch.h"
#include "engine/service/request_flood.h"
#include "platform/run_folder.h"
#include "tests/engine/service/test_manager.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::CodeOf;
using testing::EngineConfig;
using testing::FileExists;
using testing::ReadWholeFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TestManager;

// ---- The phases, recorded --------------------------------------------------------------------

std::mutex callLock;  // guards calls
std::vector<std::string> calls;
std::string abortIn;                    // the phase that sets SearchAbort, as "E" or "S2" would
std::atomic<bool> holdIn{false};        // the netbios phase waits for an abort (a long phase)
std::atomic<bool> heldUntilLet{false};  // the netbios phase waits until let go, or an abort
int discoveryResult = -2;               // -2: every hub recognised; else returned as it stands
int devicesPolled = 2;
int devicesDeleted = 0;   // the last ones the poll found are marked deleted (the table's overflow)
int icmpResult = 0;       // what the ICMP phase returns
int netbiosResult = 0;    // what the NetBIOS phase returns
uint32_t snmpSilent = 0;  // devices the SNMP phase found without an agent
uint32_t newAlerts = 1;   // the new alert devices the alert list counts, on the first hub
MailSendResult newAlertMailResult = MailSendResult::kStarted;
NewAlertMailFacts newAlertMailSent;  // what the last new-alert mail told

void Called(const std::string& name) {
  {
    std::lock_guard guard(callLock);
    calls.push_back(name);
  }
  if (name == abortIn) SearchAbort = 1;
}

std::string Calls() {
  std::lock_guard guard(callLock);
  std::string all;
  for (const std::string& call : calls) all += (all.empty() ? "" : ", ") + call;
  calls.clear();
  return all;
}

int Discovery() {
  Called("discovery");
  if (discoveryResult != -2) return discoveryResult;
  for (int i = 0; i < SwitchCount; ++i) SwitchTable[size_t(i)].recognised = 1;
  return SwitchCount;
}

// The poll finds devices on the first hub: one answers telnet, one answered SNMP.
int Poll(uint32_t scanTime, uint32_t noLink) {
  Called("poll " + std::to_string(noLink));
  for (int i = 0; i < devicesPolled; ++i) {
    DeviceEntry& device = DeviceEntryCreate(DeviceCount, scanTime);
    device.mac[5] = uint8_t(i + 1);
    device.switchNumber = SwitchTable[0].switchNumber;
    device.portCount = 1;
    device.alive = 1;
    if (i == 0) device.tcpResults[1] = 1;
    if (i == 1) ProbeAnswerMark(device, kProbeSnmp) = 1;
    if (i >= devicesPolled - devicesDeleted) device.deleted = 1;
    ++DeviceCount;
  }
  return 0;
}

// The alert list counts one new alert device (or newAlerts of them) on the first hub.
void Alerts() {
  Called("alerts");
  SearchCounts.newDevices = 2;
  SearchCounts.newAlertDevices = newAlerts;
  SearchCounts.alertDevices = 1;
  if (newAlerts != 0) NewAlertSwitchAdd(SwitchTable[0].switchNumber);
}

int Netbios() {
  Called("netbios");
  while ((holdIn || heldUntilLet) && SearchAbort.load() == 0) std::this_thread::sleep_for(1ms);
  return netbiosResult;
}

SearchPhases Recorders() {
  SearchPhases p{};
  p.arpCacheFlush = [] { Called("flush"); };
  p.storedAddressPing = [](int* count) {
    Called("stored ping");
    *count = 0;
    return 0;
  };
  p.icmpRangePing = [](uint32_t, uint32_t) {
    Called("range ping");
    return 0;
  };
  p.arpHarvest = [](uint32_t, uint32_t, int* count, uint16_t, uint16_t, uint32_t) {
    Called("harvest");
    *count = 0;
  };
  p.switchAgentScan = Discovery;
  p.switchPollScan = Poll;
  p.storedListMerge = [](uint32_t) { Called("merge"); };
  p.vendorNamesFill = [] {
    Called("vendor");
    return 0;
  };
  p.icmpScanner1 = [] {
    Called("icmp");
    return icmpResult;
  };
  p.arpAliveMark = [] { Called("arp alive"); };
  p.nbt1Scanner = Netbios;
  p.serverInfoScan = [] {
    Called("server info");
    return 0;
  };
  p.snmpProbePass = [] {
    Called("snmp");
    SearchSnmpSilentDevices = snmpSilent;
    return 0;
  };
  p.serviceProbeScan = [] {
    Called("services");
    return 0;
  };
  p.unixBannerScan = [] {
    Called("unix");
    return 0;
  };
  p.dnsPtrScan = [] {
    Called("dns");
    return 0;
  };
  p.printerPortProbe = [] {
    Called("printer ports");
    return 0;
  };
  p.hostResourceScan = [] {
    Called("host resources");
    return 0;
  };
  p.deviceClassify = [] { Called("classify"); };
  p.alertListBuild = Alerts;
  p.deviceListWrite = [] { Called("device files"); };
  p.switchLinkNamesFill = [] { Called("link names"); };
  p.scanReportAppend = [](uint32_t, int mode, std::u16string_view path, uint8_t, uint8_t) {
    Called("report " + std::to_string(mode) + (path.empty() ? " no path" : ""));
    return 0;
  };
  return p;
}

SearchMails MailRecorders() {
  return {
      [](const SwitchEntry& hub) { Called(std::string("warning mail ") + hub.addressText); },
      [](const NewAlertMailFacts& facts, pid_t*) {
        Called("new alert mail " + facts.hubList);
        newAlertMailSent = facts;
        return newAlertMailResult;
      },
      [](std::string_view list) { Called("down mail " + std::string(list)); },
      [](const DeviceEntry& device) { Called("resource mail " + std::to_string(device.mac[5])); }};
}

// How often `what` stands in `text`.
int Occurrences(const std::string& text, const std::string& what) {
  int found = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
  return found;
}

// ---- The fixture ------------------------------------------------------------------------------

constexpr uint32_t kSearchBits = kWorkerTimerSearch | kWorkerManualSearch;

class SearchThreadTest : public ::testing::Test {
 protected:
  SearchThreadTest()
      : config(dir.File("Install"), dir.File("Project"), dir.File("Log")),
        runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  static void SetUpTestSuite() { DeviceTableAllocate(); }
  static void TearDownTestSuite() { DeviceTableFree(); }

  void SetUp() override {
    for (const char* folder : {"Install", "Project", "Project/ABCD", "Project/Devs", "Log"}) {
      ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0770), 0) << folder;
    }
    EngineLogForgetFolder();
    DataWriteLogResetForTest();
    ASSERT_TRUE(EngineFoldersRead(Folders));
    manager = std::make_unique<TestManager>();
    EngineSettings = ControlRecord{};
    OptionsSet("", kOptionOff);
    SwitchTable = {};
    SwitchCount = 0;
    DeviceCount = 0;
    SearchAbort = 0;
    SearchReplyPending = 0;
    EngineStopping = 0;
    SearchPhaseTable = Recorders();
    SearchMailTable = MailRecorders();
    abortIn.clear();
    holdIn = false;
    heldUntilLet = false;
    discoveryResult = -2;
    devicesPolled = 2;
    devicesDeleted = 0;
    icmpResult = 0;
    netbiosResult = 0;
    newAlerts = 1;
    newAlertMailResult = MailSendResult::kStarted;
    newAlertMailSent = NewAlertMailFacts{};
    NewAlertMailsResetForTest();
    Calls();
    NetworkScannerStartPauseMs = 0;
    WorkersRelease();
    ScannerStart();
  }

  void TearDown() override {
    ScannerStop();
    SearchAbort = 0;
    ThreadControlWord[kNetworkScannerWord] = 0;
    NetworkScannerStartPauseMs = kNetworkScannerStartPauseMs;
    WorkersLatchReset();
    SearchPhaseTable = SearchPhaseDefaults();
    SearchMailTable = SearchMailDefaults();
    EngineSettings = ControlRecord{};
    SwitchCount = 0;
    DeviceCount = 0;
    manager.reset();
    Folders = EngineFolders{};
    EngineLogForgetFolder();
  }

  // Sets the search-condition bytes named by their offsets ("33,35") to `value`; "" names 33..43.
  static void OptionsSet(const std::string& which, uint8_t value) {
    auto* bytes = reinterpret_cast<uint8_t*>(&EngineSettings);
    if (which.empty()) {
      for (size_t offset = 33; offset <= 43; ++offset) bytes[offset] = value;
      return;
    }
    size_t at = 0;
    while (at < which.size()) {
      const size_t comma = which.find(',', at);
      bytes[std::stoul(which.substr(at, comma - at))] = value;
      at = comma == std::string::npos ? which.size() : comma + 1;
    }
  }

  static SwitchEntry& HubAdd(uint16_t number, bool isVirtual = false) {
    SwitchEntry& hub = SwitchTable[size_t(SwitchCount++)];
    hub.switchNumber = number;
    hub.groupId = 1;
    hub.isVirtual = isVirtual ? 1 : 0;
    const uint8_t address[4] = {198, 18, 70, uint8_t(number)};
    std::memcpy(hub.address, address, 4);
    const uint8_t mask[4] = {255, 255, 255, 0};
    std::memcpy(hub.mask, mask, 4);
    hub.key = 0xC6124600u | number;
    std::snprintf(hub.addressText, sizeof hub.addressText, "198.18.70.%u", number);
    return hub;
  }

  void ScannerStart() {
    ThreadControlWord[kNetworkScannerWord] = kWorkerRunning;
    scanner = std::thread(Network_Scanner);
  }
  void ScannerStop() {
    EngineStopping = kEngineStoppingBit;
    if (scanner.joinable()) scanner.join();
    EngineStopping = 0;
  }
  // Network_Scanner starts the mails after the end notice; stopping it waits for its turn to end.
  void Settle() {
    ScannerStop();
    ScannerStart();
  }

  // Requests a search as the command loop does.
  static void Request(uint32_t bit) {
    SearchReplyPending = 1;
    ControlWordChange(ThreadControlWord[kNetworkScannerWord], 0, bit);
    SearchReplyPending = 0;  // the reply went out
  }

  // The notices up to and with the end notice, each followed by a space; the end notice itself
  // is kept in `last`.
  std::string NoticesToEnd() {
    std::string codes;
    for (;;) {
      const auto message = manager->Next(10s);
      if (!message) return codes + "(no end)";
      const std::string code = CodeOf(*message);
      codes += code + " ";
      if (code.rfind("S5", 0) == 0 || code.rfind("S2", 0) == 0 || code.substr(4) == "91") {
        last = *message;
        return codes;
      }
    }
  }

  // Waits until Network_Scanner has cleared the request bits after the end notice.
  static bool RequestCleared() {
    for (int i = 0; i < 5000; ++i) {
      if ((ThreadControlWord[kNetworkScannerWord].load() & kSearchBits) == 0) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  std::string LogLine() const {
    StampRecordA now{};
    StampNowA(&now);
    char name[32];
    std::snprintf(name, sizeof name, "Log/Scan%d%02u.log", (now.year - 2000) % 5 + 1, now.month);
    return ReadWholeFile(dir.File(name));
  }

  TempDir dir;
  EngineConfig config;
  ScopedEnv runFolder;
  std::unique_ptr<TestManager> manager;
  std::thread scanner;
  MailslotMessage last{};
};

TEST_F(SearchThreadTest, ConditionsDecideThePhasesAndTheNotices) {
  const std::string kHubsRead = "flush, discovery, poll 0, merge, vendor";
  const std::string kResults = "classify, alerts, device files, link names";
  const std::string kProbes =
      "icmp, arp alive, netbios, server info, snmp, services, unix, dns, printer ports, "
      "host resources";
  const struct {
    const char* name;
    const char* on;  // option bytes set to 1 ("" none, "all" 33..42)
    uint32_t bit;
    int hubs;
    const char* abortPhase;
    std::string phases;
    std::string notices;
  } cases[] = {
      {"all off, manual", "", kWorkerManualSearch, 1, "",
       kHubsRead + ", " + kResults + ", report 2", "S1M051 S1M05E S1M060 S5M060 "},
      {"all on, manual", "all", kWorkerManualSearch, 1, "",
       kHubsRead + ", " + kProbes + ", " + kResults + ", report 2",
       "S1M051 S1M052 S1M053 S1M054 S1M055 S1M056 S1M057 S1M059 S1M05E S1M060 S5M060 "},
      {"all on, timer", "all", kWorkerTimerSearch, 1, "",
       kHubsRead + ", " + kProbes + ", " + kResults + ", report 1", "S5T060 "},
      {"no hub, manual", "all", kWorkerManualSearch, 0, "", "report 2",
       "S1M051 S1M05E S1M060 S5M060 "},
      {"no hub, timer", "all", kWorkerTimerSearch, 0, "", "report 1", "S5T060 "},
      {"abort inside a phase", "all", kWorkerManualSearch, 1, "netbios",
       kHubsRead + ", icmp, arp alive, netbios, report 2", "S1M051 S1M052 S1M053 S1M060 S2M060 "},
      {"abort inside a timer search", "all", kWorkerTimerSearch, 1, "snmp",
       kHubsRead + ", icmp, arp alive, netbios, server info, snmp, report 1", "S2T060 "},
      {"abort in the hub poll", "all", kWorkerManualSearch, 1, "poll 0", kHubsRead + ", report 2",
       "S1M051 S1M060 S2M060 "},
      {"stored addresses checked", "43", kWorkerManualSearch, 1, "",
       "flush, stored ping, discovery, poll 0, merge, vendor, " + kResults + ", report 2",
       "S1M051 S1M05E S1M060 S5M060 "},
      {"NetBIOS only", "35", kWorkerManualSearch, 1, "",
       kHubsRead + ", icmp, arp alive, netbios, " + kResults + ", report 2",
       "S1M051 S1M052 S1M053 S1M05E S1M060 S5M060 "},
      {"names and server information", "35,36", kWorkerManualSearch, 1, "",
       kHubsRead + ", icmp, arp alive, netbios, server info, " + kResults + ", report 2",
       "S1M051 S1M052 S1M053 S1M054 S1M05E S1M060 S5M060 "},
      {"DNS only", "33", kWorkerManualSearch, 1, "",
       kHubsRead + ", dns, " + kResults + ", report 2", "S1M051 S1M059 S1M05E S1M060 S5M060 "},
      {"ping and SNMP", "34,37", kWorkerManualSearch, 1, "",
       kHubsRead + ", icmp, arp alive, snmp, printer ports, " + kResults + ", report 2",
       "S1M051 S1M052 S1M055 S1M05E S1M060 S5M060 "},
      {"SNMP resources", "37,40", kWorkerManualSearch, 1, "",
       kHubsRead + ", icmp, arp alive, snmp, host resources, " + kResults + ", report 2",
       "S1M051 S1M052 S1M055 S1M05E S1M060 S5M060 "},
      {"fingerprint only", "39", kWorkerManualSearch, 1, "",
       kHubsRead + ", unix, " + kResults + ", report 2", "S1M051 S1M057 S1M05E S1M060 S5M060 "},
      {"byte 41 alone runs no phase", "41", kWorkerManualSearch, 1, "",
       kHubsRead + ", " + kResults + ", report 2", "S1M051 S1M05E S1M060 S5M060 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsSet("", kOptionOff);
    if (std::string(c.on) == "all") {
      OptionsSet("33,34,35,36,37,38,39,40,41,42", kOptionOn);
    } else if (*c.on != '\0') {
      OptionsSet(c.on, kOptionOn);
    }
    SwitchCount = 0;
    for (int h = 0; h < c.hubs; ++h) HubAdd(uint16_t(h + 1));
    abortIn = c.abortPhase;
    Request(c.bit);
    EXPECT_EQ(NoticesToEnd(), c.notices);
    ASSERT_TRUE(RequestCleared());
    EXPECT_EQ(SearchAbort.load(), 0u);
    Settle();
    const std::string phases = Calls();
    EXPECT_EQ(phases.substr(0, phases.find(", new alert mail")), c.phases);
  }
}

TEST_F(SearchThreadTest, EndNoticeCarriesTheCountersAndTheFilesAreWritten) {
  OptionsSet("", kOptionOff);
  HubAdd(4);
  HubAdd(9).isVirtual = 1;
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M051 S1M05E S1M060 S5M060 ");
  ASSERT_TRUE(RequestCleared());
  Settle();
  EXPECT_EQ(std::string(last.errorCode, 4), "0000");
  EXPECT_EQ(last.body.searchEnd.failedPhases, 0u);
  const uint32_t expected[10] = {2, 2, 2, 0, 0, 1, 0, 2, 1, 0};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(last.body.searchEnd.counters[i], expected[i]);
  }
  // The virtual hub's subnet was pinged; the mail of the new alert device names its hub.
  EXPECT_EQ(Calls(),
            "flush, range ping, harvest, discovery, poll 0, merge, vendor, classify, alerts, "
            "device files, link names, report 2, new alert mail 198.18.70.4");

  const std::string line = LogLine();
  ASSERT_EQ(line.size(), 88u);
  EXPECT_EQ(line.substr(36, 4), "MN-1");
  EXPECT_EQ(line.substr(66, 20), "00020002000200000001");
  EXPECT_EQ(line.substr(86), "\r\n");
  EXPECT_EQ(ReadWholeFile(dir.File("Log/ScanNow.date")).size(), 20u);
  EXPECT_EQ(ReadWholeFile(dir.File("Project/ABCD/00004.swh")).substr(0, 1), "\x01");
  EXPECT_EQ(ReadWholeFile(dir.File("Project/ABCD/00009.swh")).size(), 248u);
}

// The hub poll found more devices than the table keeps and marked the rest deleted: the end notice
// and the search log count the devices kept, as many as the device list can gain.
TEST_F(SearchThreadTest, CountsLeaveOutTheDevicesTheTablesOverflowDeleted) {
  HubAdd(4);
  devicesPolled = 5;
  devicesDeleted = 2;
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M051 S1M05E S1M060 S5M060 ");
  Settle();
  EXPECT_EQ(last.body.searchEnd.counters[2], 3u);
  EXPECT_EQ(LogLine().substr(66, 12), "000100010003");
}

// A phase whose socket could not be opened (an engine without root cannot open an ICMP socket)
// lost its whole work: the search goes on and writes its files, but its end notice names the
// failed phases, its log line does not end normally and the engine's log says which phase failed.
TEST_F(SearchThreadTest, APhaseThatCouldNotRunIsNamedAndTheSearchDoesNotEndNormally) {
  OptionsSet("34,35", kOptionOn);
  HubAdd(4);
  icmpResult = kIcmpOpenFailed;
  netbiosResult = kNbtScanSocketFailed;
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M051 S1M052 S1M053 S1M05E S1M060 S5M060 ");
  ASSERT_TRUE(RequestCleared());
  Settle();
  EXPECT_EQ(last.body.searchEnd.failedPhases, kPhaseIcmp | kPhaseNetbios);
  EXPECT_EQ(last.body.searchEnd.counters[2], 2u);
  EXPECT_EQ(LogLine().substr(36, 4), "ME-1");
  EXPECT_TRUE(FileExists(dir.File("Project/ABCD/00004.swh")));
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(" Search ended, but these phases could not do their work: ICMP echo"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("NetBIOS (the socket"), std::string::npos);

  // The next search, whose phases all run, ends normally again.
  icmpResult = 0;
  netbiosResult = 0;
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M051 S1M052 S1M053 S1M05E S1M060 S5M060 ");
  ASSERT_TRUE(RequestCleared());
  Settle();
  EXPECT_EQ(last.body.searchEnd.failedPhases, 0u);
}

// A file of the search's data that cannot be written (a folder stands where the hub's state file
// goes; a folder mounted read-only fails the same way): the search goes on and writes what it
// can, the failure is logged with the file and the error, and the search's end says that it did
// not store everything: the end notice names it, the log line does not end normally. A search
// that wrote everything again ends normally.
TEST_F(SearchThreadTest, AFileThatCannotBeWrittenIsLoggedAndTheSearchDoesNotEndNormally) {
  HubAdd(4);
  ASSERT_EQ(::mkdir(dir.File("Project/ABCD/00004.swh").c_str(), 0770), 0);
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M051 S1M05E S1M060 S5M060 ");
  ASSERT_TRUE(RequestCleared());
  Settle();
  EXPECT_EQ(last.body.searchEnd.failedPhases, kPhaseDataWrite);
  EXPECT_EQ(last.body.searchEnd.counters[2], 2u);
  EXPECT_EQ(LogLine().substr(36, 4), "ME-1");
  EXPECT_TRUE(FileExists(dir.File("Project/Devs/C6124604.SW.OCTETS")));
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find("/Project/ABCD/00004.swh not written (-"), std::string::npos) << log;
  EXPECT_NE(log.find(" Search ended, but these phases could not do their work: storing its data"),
            std::string::npos)
      << log;

  ASSERT_EQ(::rmdir(dir.File("Project/ABCD/00004.swh").c_str()), 0);
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M051 S1M05E S1M060 S5M060 ");
  ASSERT_TRUE(RequestCleared());
  Settle();
  EXPECT_EQ(last.body.searchEnd.failedPhases, 0u);
  EXPECT_EQ(ReadWholeFile(dir.File("Project/ABCD/00004.swh")).substr(0, 1), "\x01");
}

// A new-alert mail that did not go out (here its mailer could not be started; the server's
// refusals are the peer test's) is named in the search's end notice and in its line of the search
// log, and its devices go with the next search's mail, which says how many came from the earlier
// one; a mail that went out is never sent again.
TEST_F(SearchThreadTest, ANewAlertMailNotSentIsNamedAndItsDevicesGoWithTheNextMail) {
  HubAdd(4);
  const struct {
    const char* name;
    uint32_t newAlerts;
    MailSendResult result;
    uint32_t failedPhases;
    uint32_t told;     // devices the search's mail told; 0: no mail
    uint32_t carried;  // of them, of earlier mails
    uint32_t kept;     // devices kept for the next mail after the search
    char ending;       // of the search's line in the search log
  } searches[] = {
      {"the mail is not sent", 3, MailSendResult::kFailed, kPhaseNewAlertMail, 3, 0, 3, 'E'},
      {"nor the next one", 1, MailSendResult::kFailed, kPhaseNewAlertMail, 4, 3, 4, 'E'},
      {"a search without new devices sends them", 0, MailSendResult::kStarted, 0, 4, 4, 0, 'N'},
      {"and no more", 0, MailSendResult::kStarted, 0, 0, 0, 0, 'N'},
      {"nor does a new one carry them", 2, MailSendResult::kStarted, 0, 2, 0, 0, 'N'},
  };
  size_t line = 0;
  for (const auto& s : searches) {
    SCOPED_TRACE(s.name);
    newAlerts = s.newAlerts;
    newAlertMailResult = s.result;
    newAlertMailSent = NewAlertMailFacts{};
    Request(kWorkerManualSearch);
    EXPECT_EQ(NoticesToEnd(), "S1M051 S1M05E S1M060 S5M060 ");
    ASSERT_TRUE(RequestCleared());
    Settle();
    EXPECT_EQ(last.body.searchEnd.failedPhases, s.failedPhases);
    EXPECT_EQ(newAlertMailSent.devices, s.told);
    EXPECT_EQ(newAlertMailSent.carried, s.carried);
    EXPECT_EQ(newAlertMailSent.hubList, s.told != 0 ? "198.18.70.4" : "");
    EXPECT_EQ(NewAlertDevicesKept(), s.kept);
    const std::string log = LogLine();
    ASSERT_EQ(log.size(), ++line * sizeof(ScanLogRecord));
    EXPECT_EQ(log.substr(log.size() - sizeof(ScanLogRecord) + 36, 2), std::string("M") + s.ending);
    Calls();
  }
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(" New-alert mail of 4 new alert devices not sent, they go with the next "
                     "search's mail: the mailer could not be started"),
            std::string::npos)
      << log;
  // Network_Scanner ended (Settle) while they were kept: its log says how many were not told.
  EXPECT_NE(log.find(" 4 new alert devices were not told by mail before the engine stopped"),
            std::string::npos);
}

// Devices without an SNMP agent are the common case: the search's end line counts them, and a
// search that found none says nothing of it.
TEST_F(SearchThreadTest, TheEndLineCountsTheDevicesWithoutAnSnmpAnswer) {
  OptionsSet("37", kOptionOn);
  HubAdd(4);
  for (const uint32_t silent : {6u, 0u}) {
    SCOPED_TRACE(silent);
    snmpSilent = silent;
    Request(kWorkerTimerSearch);
    EXPECT_EQ(NoticesToEnd(), "S5T060 ");
    ASSERT_TRUE(RequestCleared());
    Settle();
  }
  snmpSilent = 0;
  // The texts of the end lines, each up to its terminator.
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  std::vector<std::string> ends;
  for (size_t at = log.find("Search end("); at != std::string::npos;
       at = log.find("Search end(", at + 1)) {
    ends.push_back(log.substr(at, log.find('\0', at) - at));
  }
  ASSERT_EQ(ends.size(), 2u) << log;
  EXPECT_EQ(ends[0],
            "Search end(0001, 0001, 0002, 0000 (0001 - 0001) ) 6 devices gave no SNMP answer");
  EXPECT_EQ(ends[1], "Search end(0001, 0001, 0002, 0000 (0001 - 0001) )");
}

// Searches asked for while one runs are merged: one search follows the running one, the engine's
// own (told as a timer search is), however often it was asked meanwhile; a stop of the search
// drops it.
TEST_F(SearchThreadTest, SearchesAskedForWhileOneRunsStartOnceAfterIt) {
  EngineRunning = 1;  // the requests find the engine running, not paused
  OptionsSet("35", kOptionOn);
  HubAdd(4);
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "let go");
    heldUntilLet = true;
    Request(kWorkerManualSearch);
    std::string started;
    while (started.find("S1M053") == std::string::npos) {
      const auto message = manager->Next(10s);
      ASSERT_TRUE(message);
      started += CodeOf(*message) + " ";
    }
    EXPECT_EQ(started, "S1M051 S1M052 S1M053 ");
    MailslotMessage reply{};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(CommandDispatch(testing::Request("S1M0"), platform::MailslotSender{}, reply),
                DispatchResult::kReply);
      EXPECT_EQ(CodeOf(reply), "S1M002");
    }
    if (stopped) CommandDispatch(testing::Request("S2M0"), platform::MailslotSender{}, reply);
    heldUntilLet = false;
    if (stopped) {
      EXPECT_EQ(NoticesToEnd(), "S1M060 S2M060 ");
    } else {
      EXPECT_EQ(NoticesToEnd(), "S1M05E S1M060 S5M060 ");
      EXPECT_EQ(NoticesToEnd(), "S1T050 S5T060 ");
    }
    ASSERT_TRUE(RequestCleared());
    Settle();
    EXPECT_FALSE(manager->Next(200ms)) << "no further search";
    // Each search appends its report: a manual one ("report 2"), then the merged one's.
    const std::string calls = Calls();
    std::string reports;
    for (size_t at = calls.find("report "); at != std::string::npos;
         at = calls.find("report ", at + 1)) {
      reports += calls.substr(at, 8) + ";";
    }
    EXPECT_EQ(reports, stopped ? "report 2;" : "report 2;report 1;");
  }
  EngineRunning = 0;
}

// A member asks for search after search until its searches are no longer logged. A search that
// root or the timer asks for, alone or merged with the member's, is still written whole to the
// engine's log, start and end; one that only the member asked for is not.
TEST_F(SearchThreadTest, RootsAndTheTimersSearchesAreLoggedWhateverAMemberAskedFor) {
  RequestLogResetForTest();
  EngineRunning = 1;
  OptionsSet("35", kOptionOn);
  HubAdd(4);
  const platform::MailslotSender member{.pid = 1, .uid = 65534, .gid = 65534, .known = true};
  const platform::MailslotSender root{.pid = 1, .uid = 0, .gid = 0, .known = true};
  const platform::MailslotSender engine{
      .pid = ::getpid(), .uid = ::geteuid(), .gid = ::getegid(), .known = true};
  const auto log = [&] { return ReadWholeFile(dir.File("Log/Holdvane.log")); };
  const auto starts = [&] { return Occurrences(log(), "Search start"); };
  const auto ends = [&] { return Occurrences(log(), "Search end"); };
  const auto ask = [](const char* code, const platform::MailslotSender& sender) {
    MailslotMessage reply{};
    CommandDispatch(testing::Request(code), sender, reply);
    SearchReplyPending = 0;  // the reply went out
  };
  // Waits for the end of the search, and of the merged one when `merged`.
  const auto searchesEnd = [&](bool merged) {
    EXPECT_NE(NoticesToEnd().find("S5M060"), std::string::npos);
    if (merged) {
      EXPECT_NE(NoticesToEnd().find("S5T060"), std::string::npos);
    }
    ASSERT_TRUE(RequestCleared());
    Settle();
  };

  // The member's searches, one after the other, until one is no longer logged.
  for (int searches = 0;; ++searches) {
    ASSERT_LT(searches, 200) << "a member's searches are logged without end";
    const int before = starts();
    ask("S1M0", member);
    searchesEnd(false);
    if (starts() == before) break;
  }

  struct Case {
    const char* what;
    const platform::MailslotSender* joining;  // null: nobody joins the member's follow-up
    const char* code;
    int logged;  // searches written to the log
  };
  const Case cases[] = {
      {"root joins the member's follow-up", &root, "S1M0", 1},
      {"the timer joins the member's follow-up", &engine, "S1T0", 1},
      {"the member alone", nullptr, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int startsBefore = starts();
    const int endsBefore = ends();
    heldUntilLet = true;
    ask("S1M0", member);  // runs, held in its NetBIOS phase
    ask("S1M0", member);  // the follow-up, the member's
    if (c.joining != nullptr) ask(c.code, *c.joining);
    heldUntilLet = false;
    searchesEnd(true);
    EXPECT_EQ(starts() - startsBefore, c.logged);
    EXPECT_EQ(ends() - endsBefore, c.logged);
  }

  // Root's own search, and the timer's, while the member's searches are not logged.
  for (const platform::MailslotSender* sender : {&root, &engine}) {
    const int before = starts();
    ask(sender == &root ? "S1M0" : "S1T0", *sender);
    if (sender == &root) {
      searchesEnd(false);
    } else {
      EXPECT_NE(NoticesToEnd().find("S5T060"), std::string::npos);
      ASSERT_TRUE(RequestCleared());
      Settle();
    }
    EXPECT_EQ(starts() - before, 1);
  }
  EngineRunning = 0;
  RequestLogResetForTest();
}

TEST_F(SearchThreadTest, AbortedSearchWritesNoHubFilesAndCancelsItsLogLine) {
  OptionsSet("35", kOptionOn);
  HubAdd(4);
  abortIn = "netbios";
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M051 S1M052 S1M053 S1M060 S2M060 ");
  // No counters in an aborted search's notice.
  for (uint32_t counter : last.body.searchEnd.counters) EXPECT_EQ(counter, 0u);
  ASSERT_TRUE(RequestCleared());
  Settle();
  EXPECT_EQ(LogLine().substr(36, 4), "MC-0");
  EXPECT_FALSE(FileExists(dir.File("Project/ABCD/00004.swh")));
  EXPECT_EQ(Calls(), "flush, discovery, poll 0, merge, vendor, icmp, arp alive, netbios, report 2");
}

TEST_F(SearchThreadTest, UnansweredHubsAreMailedAndAFailedDiscoveryIsLogged) {
  HubAdd(4);
  HubAdd(5);
  discoveryResult = -1;
  Request(kWorkerTimerSearch);
  EXPECT_EQ(NoticesToEnd(), "S5T060 ");
  ASSERT_TRUE(RequestCleared());
  Settle();
  EXPECT_EQ(last.body.searchEnd.counters[1], 0u);
  EXPECT_EQ(Calls(), "flush, discovery, report 1, down mail 198.18.70.4, 198.18.70.5");
  EXPECT_NE(ReadWholeFile(dir.File("Log/Holdvane.log")).find(" AgenttScan Error"),
            std::string::npos);
  EXPECT_EQ(ReadWholeFile(dir.File("Project/ABCD/00004.swh")).substr(0, 1), "\x02");

  // The setting that turns the mail off.
  EngineSettings.notifyUnreachableSwitches = kOptionOff;
  Request(kWorkerTimerSearch);
  EXPECT_EQ(NoticesToEnd(), "S5T060 ");
  ASSERT_TRUE(RequestCleared());
  Settle();
  EXPECT_EQ(Calls(), "flush, discovery, report 1");
}

TEST_F(SearchThreadTest, AbortAskedBeforeTheSearchStopsItBeforeItsFirstPhase) {
  OptionsSet("", kOptionOn);
  HubAdd(4);
  SearchAbort = 1;  // "S2" after the request, before the search thread started
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M051 S1M060 S2M060 ");
  ASSERT_TRUE(RequestCleared());
  EXPECT_EQ(SearchAbort.load(), 0u);
}

// An "S2" that the command loop takes while Network_Scanner ends a search, between the two
// steps of its end: the answer and the abort flag it leaves.
std::string stopReply;
uint32_t abortAfterStop = 0;
void StopWhileTheSearchEnds() {
  MailslotMessage reply{};
  CommandDispatch(testing::Request("S2M0"), platform::MailslotSender{}, reply);
  stopReply = CodeOf(reply);
  abortAfterStop = SearchAbort.load();
}

TEST_F(SearchThreadTest, AStopAsTheSearchEndsLeavesNothingToStopTheNextSearch) {
  OptionsSet("", kOptionOff);
  HubAdd(4);
  EngineRunning = 1;
  SetSearchFinishHookForTest(StopWhileTheSearchEnds);
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M051 S1M05E S1M060 S5M060 ");
  ASSERT_TRUE(RequestCleared());
  Settle();
  SetSearchFinishHookForTest(nullptr);
  // The search had ended: the stop is answered "done" and changes nothing.
  EXPECT_EQ(stopReply, "S2M000");
  EXPECT_EQ(abortAfterStop, 0u);
  EXPECT_EQ(SearchAbort.load(), 0u);
  Calls();

  // The next search runs all its steps.
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M051 S1M05E S1M060 S5M060 ");
  ASSERT_TRUE(RequestCleared());
  Settle();
  EXPECT_EQ(Calls().substr(0, 17), "flush, discovery,");
  EngineRunning = 0;
}

// A stop taken while a request waited, whose search thread then could not be started: the
// manager hears "91", and the stop does not outlive the request to stop the next search.
TEST_F(SearchThreadTest, AStopForASearchThatCouldNotStartLeavesNothingForTheNextSearch) {
  OptionsSet("", kOptionOff);
  HubAdd(4);
  SetSearchStartFailsForTest(true);
  SearchAbort = 1;
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M091 ");
  ASSERT_TRUE(RequestCleared());
  SetSearchStartFailsForTest(false);
  EXPECT_EQ(SearchAbort.load(), 0u);

  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S1M051 S1M05E S1M060 S5M060 ");
  ASSERT_TRUE(RequestCleared());
  Settle();
  EXPECT_EQ(Calls().substr(0, 17), "flush, discovery,");
}

TEST_F(SearchThreadTest, WhilePausedTheEndOfASearchWaitsForTheContinue) {
  OptionsSet("35", kOptionOn);
  HubAdd(4);
  holdIn = true;
  Request(kWorkerManualSearch);
  EXPECT_EQ(manager->NextCode(), "S1M051");
  EXPECT_EQ(manager->NextCode(), "S1M052");
  EXPECT_EQ(manager->NextCode(), "S1M053");
  ControlWordChange(ThreadControlWord[kNetworkScannerWord], 0, kWorkerPausePending);
  holdIn = false;
  EXPECT_EQ(manager->NextCode(), "S1M05E");
  EXPECT_EQ(manager->NextCode(), "S1M060");
  EXPECT_EQ(manager->NextCode(300ms), "none");
  EXPECT_NE(ThreadControlWord[kNetworkScannerWord].load() & kWorkerManualSearch, 0u);
  ControlWordChange(ThreadControlWord[kNetworkScannerWord], kWorkerPausePending, 0);
  EXPECT_EQ(manager->NextCode(), "S5M060");
  EXPECT_TRUE(RequestCleared());
}

TEST_F(SearchThreadTest, StoppingEngineAbortsTheSearchAndWaitsForIt) {
  OptionsSet("35", kOptionOn);
  HubAdd(4);
  holdIn = true;
  Request(kWorkerManualSearch);
  EXPECT_EQ(manager->NextCode(), "S1M051");
  EXPECT_EQ(manager->NextCode(), "S1M052");
  EXPECT_EQ(manager->NextCode(), "S1M053");
  // A stop that is not "E" (a signal, the service manager): nothing but the stopping bit.
  EngineStopping = kEngineStoppingBit;
  scanner.join();
  // The scanner ended only after its search: the search's last steps had all run.
  EXPECT_EQ(Calls(), "flush, discovery, poll 0, merge, vendor, icmp, arp alive, netbios, report 2");
  EXPECT_EQ(manager->NextCode(), "S1M060");
  EXPECT_EQ(manager->NextCode(), "S2M060");
  EXPECT_EQ(ThreadControlWord[kNetworkScannerWord].load(), kWorkerEnded);
}

int ClockOf1999(StampRecordA* now) {
  *now = StampRecordA{};
  std::memcpy(now->text, "19991231235959", 14);
  now->year = 1999;
  now->month = 12;
  now->day = 31;
  now->hour = 23;
  now->minute = 59;
  now->second = 59;
  return 0;
}

TEST_F(SearchThreadTest, AClockBefore2000RefusesTheSearch) {
  OptionsSet("", kOptionOn);
  HubAdd(4);
  SearchClockRead = ClockOf1999;
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd(), "S5M092 ");
  ASSERT_TRUE(RequestCleared());
  Settle();
  SearchClockRead = StampNowA;
  EXPECT_EQ(std::string(last.errorCode, 4), "0001");
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(SearchReplyPending.load(), 0u);
  EXPECT_NE(ReadWholeFile(dir.File("Log/Holdvane.log")).find("before the year 2000"),
            std::string::npos);
  EXPECT_FALSE(FileExists(dir.File("Log/ScanNow.date")));
  EXPECT_FALSE(FileExists(dir.File("Project/ABCD/00004.swh")));

  // The next search with a sound clock runs.
  Request(kWorkerManualSearch);
  EXPECT_EQ(NoticesToEnd().substr(0, 7), "S1M051 ");
}

}  // namespace
}  // namespace kestrin
