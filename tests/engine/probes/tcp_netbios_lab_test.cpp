// The NetBIOS and TCP phases on a real network. Switch 0 holds hosts of their own: Samba's nmbd,
// vsftpd, Python's HTTP server, a Linux telnet daemon, two printers and a host with nothing
// listening. Switch 1 holds scripted peers in one namespace: NetBIOS answers that are wrong in
// one way each, and a telnet server that never negotiates. 198.18.0.40 is held by nobody.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/service_info_names.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/ping_lists.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/probes/netbios_scan.h"
#include "engine/probes/service_probe.h"
#include "engine/probes/tcp_probe.h"
#include "platform/codepage.h"
#include "tests/engine/probes/nbt_answer_builder.h"
#include "tests/engine/probes/probe_daemons.h"
#include "tests/engine/probes/probe_peers.h"
#include "tests/lab/lab_fixture.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using lab::Host;
using lab::Lab;
using lab::LabHost;
using lab::LabSpec;
using testing::NbtAnswerBytes;
using testing::NbtPeerReply;
using testing::NbtTestAnswer;
using testing::ProbePeers;
using testing::ReadWholeFile;
using testing::TempDir;

// Switch 0: hosts of their own.
constexpr const char* kNmbd = "198.18.0.10";
constexpr const char* kFtp = "198.18.0.30";
constexpr const char* kHttp = "198.18.0.31";
constexpr const char* kTelnet = "198.18.0.32";
constexpr const char* kPrinterBoth = "198.18.0.33";  // 9100 and 515
constexpr const char* kPrinterLpd = "198.18.0.34";   // 515 only
constexpr const char* kClosed = "198.18.0.35";       // nothing listens, TCP or UDP
constexpr const char* kFree = "198.18.0.40";
// Switch 1: scripted peers.
constexpr const char* kSingleName = "198.18.1.10";
constexpr const char* kGroupOnly = "198.18.1.11";
constexpr const char* kNotAuthoritative = "198.18.1.12";
constexpr const char* kTwoAnswers = "198.18.1.13";
constexpr const char* kWrongType = "198.18.1.14";
constexpr const char* kLate = "198.18.1.15";
constexpr const char* kUnitMacUnknown = "198.18.1.16";
constexpr const char* kUnitMacKnown = "198.18.1.17";
constexpr const char* kWrongId = "198.18.1.18";
constexpr const char* kNoSuffixZero = "198.18.1.19";
constexpr const char* kSilent = "198.18.1.20";
constexpr const char* kAixBanner = "198.18.1.21";

constexpr const char* kNmbdName = "KESTRINNMB";
constexpr const char* kNmbdGroup = "LABGROUP";
constexpr const char* kFtpBanner = "Kestrin lab FTP";
const std::vector<uint8_t> kUnitId = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};

uint32_t Net(const std::string& text) {
  in_addr a{};
  inet_pton(AF_INET, text.c_str(), &a);
  return a.s_addr;
}

LabSpec TcpNetbiosLab() {
  LabSpec spec;
  spec.switches.resize(2);
  spec.switches[0].snmp.reset();
  for (const char* address : {kNmbd, kFtp, kHttp, kTelnet, kPrinterBoth, kPrinterLpd, kClosed}) {
    spec.switches[0].hosts.push_back(Host(address));
  }
  spec.switches[1].subnet = "198.18.1.0/24";
  spec.switches[1].snmp.reset();
  spec.switches[1].sharedHostNamespace = true;
  for (const char* address :
       {kSingleName, kGroupOnly, kNotAuthoritative, kTwoAnswers, kWrongType, kLate, kUnitMacUnknown,
        kUnitMacKnown, kWrongId, kNoSuffixZero, kSilent, kAixBanner}) {
    spec.switches[1].hosts.push_back(Host(address));
  }
  spec.teachSwitches = false;
  return spec;
}

// A scripted NetBIOS peer answering with `answer` (its transaction id taken from the query).
testing::NbtPeerScript Answering(NbtTestAnswer answer,
                                 std::chrono::milliseconds delay = std::chrono::milliseconds(0),
                                 int idOffset = 0) {
  return [answer, delay, idOffset](uint16_t id) mutable {
    answer.transactionId = static_cast<uint16_t>(id + idOffset);
    return std::optional<NbtPeerReply>(NbtPeerReply{NbtAnswerBytes(answer), delay});
  };
}

class TcpNetbiosLabTest : public lab::LabTest {
 protected:
  static void SetUpTestSuite() {
    DeviceTableAllocate();
    if (!lab::LabSkipReason().empty() || !lab::LabSetupProblem().empty()) return;
    setupProblem_ = testing::ProbeDaemonsMissing();
    if (!setupProblem_.empty()) return;
    try {
      lab_ = new Lab(TcpNetbiosLab());
      StartDaemons();
      StartPeers();
    } catch (const std::exception& e) {
      setupProblem_ = e.what();
    }
  }
  static void TearDownTestSuite() {
    delete peers_;
    peers_ = nullptr;
    delete lab_;
    lab_ = nullptr;
    DeviceTableFree();
  }

  static const LabHost& HostAt(const std::string& address) {
    for (const LabHost& host : lab_->Hosts()) {
      if (host.address == address) return host;
    }
    throw std::runtime_error("no host " + address);
  }

  static void StartDaemons() {
    testing::NmbdStart(*lab_, HostAt(kNmbd), kNmbdName, kNmbdGroup);
    testing::VsftpdStart(*lab_, HostAt(kFtp), kFtpBanner);
    testing::HttpServerStart(*lab_, HostAt(kHttp));
  }

  static void StartPeers() {
    peers_ = new ProbePeers;
    const std::string own = HostAt(kTelnet).namespaceName;
    peers_->InetdPort(own, kTelnet, 23, testing::TelnetdCommand());
    peers_->ListeningPort(HostAt(kPrinterBoth).namespaceName, kPrinterBoth, 9100);
    peers_->ListeningPort(HostAt(kPrinterBoth).namespaceName, kPrinterBoth, 515);
    peers_->ListeningPort(HostAt(kPrinterLpd).namespaceName, kPrinterLpd, 515);

    const std::string shared = HostAt(kSingleName).namespaceName;
    peers_->NetbiosPeer(shared, kSingleName, Answering({.names = {{"solo-pc", 0, 0x0400}}}));
    peers_->NetbiosPeer(shared, kGroupOnly, Answering({.names = {{kNmbdGroup, 0, 0x8400}}}));
    peers_->NetbiosPeer(shared, kNotAuthoritative,
                        Answering({.flags = 0x8000, .names = {{"NOAUTH", 0, 0x0400}}}));
    peers_->NetbiosPeer(shared, kTwoAnswers,
                        Answering({.answerCount = 2, .names = {{"TWO", 0, 0x0400}}}));
    peers_->NetbiosPeer(shared, kWrongType,
                        Answering({.type = 0x0020, .names = {{"NBTYPE", 0, 0x0400}}}));
    peers_->NetbiosPeer(
        shared, kLate,
        Answering({.names = {{"LATE", 0, 0x0400}}}, std::chrono::milliseconds(6000)));
    const NbtTestAnswer withUnit{.names = {{"UNIT", 0, 0x0400}, {kNmbdGroup, 0, 0x8400}},
                                 .unitId = kUnitId};
    peers_->NetbiosPeer(shared, kUnitMacUnknown, Answering(withUnit));
    peers_->NetbiosPeer(shared, kUnitMacKnown, Answering(withUnit));
    peers_->NetbiosPeer(
        shared, kWrongId,
        Answering({.names = {{"WRONGID", 0, 0x0400}}}, std::chrono::milliseconds(0), 1));
    peers_->NetbiosPeer(shared, kNoSuffixZero,
                        Answering({.names = {{"SRV", 0x20, 0x0400}, {"SRV", 0x03, 0x0400}}}));
    peers_->NetbiosPeer(shared, kSilent, [](uint16_t) { return std::nullopt; });
    peers_->GreetingPort(shared, kAixBanner, 23, "\r\nAIX Version 7\r\nlab login: ");
    peers_->Start();
  }

  void SetUp() override {
    LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(setupProblem_.empty()) << setupProblem_;
    ASSERT_NE(lab_, nullptr);
    EngineSettings = ControlRecord{};
    EngineSettings.probeBurstSize = 5;
    EngineSettings.probeBurstPauseMs = 1;
    const uint16_t ports[] = {21, 23, 25, 110, 80};
    for (int slot = 0; slot < 5; ++slot) {
      EngineSettings.serviceEnables[slot] = 1;
      EngineSettings.servicePorts[slot] = ports[slot];
    }
    SearchAbort = 0;
    DeviceCount = 0;
  }
  void TearDown() override {
    SearchAbort = 0;
    DeviceCount = 0;
    Folders.devs.clear();
  }

  // Adds a device at `address` with the host's MAC (none for addresses without a host).
  static DeviceEntry& AddDevice(const std::string& address, bool withMac = true) {
    const int index = DeviceCount++;
    DeviceEntry& device = DeviceEntryCreate(index, 1000);
    for (const LabHost& host : lab_->Hosts()) {
      if (host.address == address && withMac) std::memcpy(device.mac, host.mac.data(), 6);
    }
    device.addressNet = Net(address);
    std::strncpy(device.addressText, address.c_str(), sizeof device.addressText - 1);
    return device;
  }

  static Lab* lab_;
  static ProbePeers* peers_;
  static std::string setupProblem_;
};
Lab* TcpNetbiosLabTest::lab_ = nullptr;
ProbePeers* TcpNetbiosLabTest::peers_ = nullptr;
std::string TcpNetbiosLabTest::setupProblem_;

TEST_F(TcpNetbiosLabTest, NodeStatusScanMarksEveryKindOfAnswer) {
  const struct Case {
    const char* what;
    const char* address;
    bool withMac = true;
    uint8_t flags = 0, type = 0, icmpAnswer = 0, aliveBefore = 0;
    // Expected.
    uint8_t sent = 1, mark = 0, alive = 0, typeAfter = 0;
    const char* name = "";
    const char* workgroup = "";
    bool answeredBit = false, macFromAnswer = false;
  } cases[] = {
      {.what = "nmbd",
       .address = kNmbd,
       .mark = kNbtAnswered,
       .alive = 1,
       .typeAfter = 3,
       .name = kNmbdName,
       .workgroup = kNmbdGroup},
      {.what = "a single name",
       .address = kSingleName,
       .mark = kNbtAnswered,
       .alive = 1,
       .typeAfter = 5,
       .name = "SOLO-PC"},
      {.what = "a group name only",
       .address = kGroupOnly,
       .mark = kNbtAnswered,
       .alive = 1,
       .typeAfter = 5,
       .workgroup = kNmbdGroup},
      {.what = "not authoritative",
       .address = kNotAuthoritative,
       .mark = kNbtBadAnswer,
       .alive = 1},
      {.what = "two answers", .address = kTwoAnswers, .mark = kNbtBadAnswer, .alive = 1},
      {.what = "wrong type", .address = kWrongType, .mark = kNbtBadAnswer, .alive = 1},
      {.what = "an answer after the drain", .address = kLate, .mark = kNbtNoAnswer},
      {.what = "a unit id, the MAC unknown",
       .address = kUnitMacUnknown,
       .withMac = false,
       .mark = kNbtAnswered,
       .alive = 1,
       .typeAfter = 3,
       .name = "UNIT",
       .workgroup = kNmbdGroup,
       .macFromAnswer = true},
      {.what = "a unit id, the MAC known, classified before",
       .address = kUnitMacKnown,
       .flags = 1,
       .type = 10,
       .mark = kNbtAnswered,
       .alive = 1,
       .typeAfter = 10,
       .name = "UNIT",
       .workgroup = kNmbdGroup},
      {.what = "another transaction id", .address = kWrongId, .mark = kNbtNoAnswer},
      {.what = "no active name of suffix 0",
       .address = kNoSuffixZero,
       .mark = kNbtNoName,
       .alive = 1,
       .typeAfter = 3},
      {.what = "silent, answered the ping",
       .address = kSilent,
       .icmpAnswer = kIcmpAnswered,
       .aliveBefore = 1,
       .mark = kNbtPingedOnly,
       .alive = 1},
      {.what = "nothing listens: port unreachable",
       .address = kClosed,
       .mark = kNbtRefused,
       .alive = 1,
       .answeredBit = true},
      {.what = "nobody holds the address",
       .address = kFree,
       .withMac = false,
       .mark = kNbtNoAnswer},
      {.what = "excluded: not asked", .address = kPrinterBoth, .flags = kDeviceExcluded, .sent = 0},
      {.what = "a printer: not asked",
       .address = kPrinterLpd,
       .type = 14,
       .sent = 0,
       .typeAfter = 14},
      {.what = "network hardware: not asked",
       .address = kFtp,
       .type = 15,
       .sent = 0,
       .typeAfter = 15},
  };
  std::vector<DeviceEntry*> devices;
  for (const Case& c : cases) {
    DeviceEntry& device = AddDevice(c.address, c.withMac);
    device.flags = c.flags;
    device.type = c.type;
    device.alive = c.aliveBefore;
    ProbeAnswerMark(device, kProbeIcmp) = c.icmpAnswer;
    devices.push_back(&device);
  }
  DeviceEntry& noAddress = DeviceEntryCreate(DeviceCount++, 1000);

  int result = -1;
  lab_->RunInEngine([&] { result = NBT1_Scanner(); });
  EXPECT_EQ(result, kNbtScanDone);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const DeviceEntry& device = *devices[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ProbeSentMark(const_cast<DeviceEntry&>(device), kProbeNetbios), c.sent);
    EXPECT_EQ(ProbeAnswerMark(const_cast<DeviceEntry&>(device), kProbeNetbios), c.mark);
    EXPECT_EQ(device.alive, c.alive);
    EXPECT_EQ(device.type, c.typeAfter);
    EXPECT_STREQ(device.netbiosName, c.name);
    EXPECT_STREQ(device.workgroup, c.workgroup);
    EXPECT_EQ((device.foundBy & kFoundAnswered) != 0, c.answeredBit);
    EXPECT_EQ(device.netbiosFoundBy, c.macFromAnswer ? 2 : 0);
    if (c.macFromAnswer) {
      EXPECT_EQ(std::memcmp(device.mac, kUnitId.data(), 6), 0);
    } else if (c.withMac && c.address != std::string(kFree)) {
      EXPECT_EQ(std::memcmp(device.mac, HostAt(c.address).mac.data(), 6), 0);
    }
  }
  EXPECT_EQ(ProbeSentMark(noAddress, kProbeNetbios), 0);
}

TEST_F(TcpNetbiosLabTest, NodeStatusScanWithNobodyToAskSendsNothing) {
  AddDevice(kNmbd).flags = kDeviceExcluded;
  AddDevice(kSingleName).type = 16;
  int result = -1;
  lab_->RunInEngine([&] { result = NBT1_Scanner(); });
  EXPECT_EQ(result, kNbtScanDone);
  for (int i = 0; i < DeviceCount; ++i) {
    EXPECT_EQ(ProbeSentMark(DeviceTable[static_cast<size_t>(i)], kProbeNetbios), 0);
  }
}

TEST_F(TcpNetbiosLabTest, TcpProbeStepsAndBanners) {
  std::array<char, kServiceProbeBufferBytes> buffer{};
  int free = 0, closed = 0, ftp = 0, telnetd = 0, aix = 0;
  std::string ftpText, linuxText, aixText;
  lab_->RunInEngine([&] {
    free = TcpProbe(kFree, kTcpConnect, 80, {});
    closed = TcpProbe(kClosed, kTcpConnect, 80, {});
    ftp = TcpProbe(kFtp, kTcpBanner, 21, buffer);
    ftpText = buffer.data();
    buffer.fill(0);
    telnetd = TcpProbe(kTelnet, kTcpTelnetBanner, 23, buffer);
    linuxText.assign(buffer.data(), kTcpTelnetClearBytes);
    buffer.fill(0);
    aix = TcpProbe(kAixBanner, kTcpTelnetBanner, 23, buffer);
    aixText = buffer.data();
  });
  EXPECT_EQ(free, kTcpNoAnswer);
  EXPECT_EQ(closed, kTcpRefused);
  EXPECT_EQ(ftp, static_cast<int>(ftpText.size()));
  EXPECT_EQ(ftpText, "220 " + std::string(kFtpBanner) + "\r\n");
  // The Linux daemon negotiates first: the banner comes back upper-cased.
  EXPECT_EQ(telnetd, 0) << ::testing::PrintToString(linuxText.substr(0, 200));
  EXPECT_NE(linuxText.find("LINUX"), std::string::npos);
  // A banner without negotiation stays as it came.
  EXPECT_EQ(aix, kTcpNoTelnetBanner);
  EXPECT_EQ(aixText, "\r\nAIX Version 7\r\nlab login: ");
}

TEST_F(TcpNetbiosLabTest, ServiceProbeScanMarksThePortsThatAcceptAndKeepsTheAnswers) {
  TempDir devs;
  Folders.devs = platform::Utf8ToUtf16(devs.Path());
  DeviceEntry& ftp = AddDevice(kFtp);
  DeviceEntry& http = AddDevice(kHttp);
  DeviceEntry& telnet = AddDevice(kTelnet);
  DeviceEntry& closed = AddDevice(kClosed);
  for (DeviceEntry* d : {&ftp, &http, &telnet, &closed}) d->alive = 1;
  DeviceEntry& free = AddDevice(kFree, false);  // not alive: not probed
  DeviceEntry& printer = AddDevice(kPrinterBoth);
  printer.alive = 1;
  printer.type = 14;
  DeviceEntry& excluded = AddDevice(kHttp);
  excluded.alive = 1;
  excluded.flags = kDeviceExcluded;

  int result = -1;
  lab_->RunInEngine([&] { result = ServiceProbeScan(); });
  EXPECT_EQ(result, 0);
  const struct {
    const char* what;
    DeviceEntry* device;
    std::array<uint8_t, 8> answered;
    uint16_t worker;
  } cases[] = {
      {"ftp", &ftp, {1, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"http", &http, {0, 0, 0, 0, 1, 0, 0, 0}, 1},
      {"telnet", &telnet, {0, 1, 0, 0, 0, 0, 0, 0}, 2},
      {"closed", &closed, {}, 3},
      {"not alive", &free, {}, kNotEligible},
      {"printer", &printer, {}, kNotEligible},
      {"excluded", &excluded, {}, kNotEligible},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(std::memcmp(c.device->tcpResults, c.answered.data(), 8), 0);
    EXPECT_EQ(c.device->workerNumber, c.worker);
    const bool any = c.answered != std::array<uint8_t, 8>{};
    EXPECT_EQ((c.device->foundBy & kFoundAnswered) != 0, any);
  }

  auto fileOf = [&](const DeviceEntry& d, const char* suffix) {
    char name[32];
    std::snprintf(name, sizeof name, "%02X-%02X-%02X-%02X-%02X-%02X", d.mac[0], d.mac[1], d.mac[2],
                  d.mac[3], d.mac[4], d.mac[5]);
    return devs.File(name + std::string(suffix));
  };
  EXPECT_EQ(ReadWholeFile(fileOf(ftp, kFtpInfoSuffix)),
            "AnswerCode:220 \r\nServer:" + std::string(kFtpBanner) + "\r\n");
  // Python's server names itself and its interpreter: the interpreter is the script engine.
  const std::string python = lab::RunCommand({"/usr/bin/python3", "-c",
                                              "import platform;print(platform.python_version())"})
                                 .output;
  const std::string version = python.substr(0, python.find('\n'));
  EXPECT_EQ(ReadWholeFile(fileOf(http, kWebInfoSuffix)),
            "AnswerCode:HTTP/1.0 200 OK\r\nServer:SimpleHTTP/0.6 Python/" + version +
                "\r\nLocation:----------\r\nScriptEngine:Python/" + version +
                "\r\nX-Powered-By:----------\r\n");
  EXPECT_FALSE(testing::FileExists(fileOf(http, kFtpInfoSuffix)));
  EXPECT_FALSE(testing::FileExists(fileOf(closed, kWebInfoSuffix)));
}

TEST_F(TcpNetbiosLabTest, UnixBannerScanClassifiesByTheBannersWords) {
  const struct {
    const char* what;
    const char* address;
    uint8_t marked, type, subtype;
    uint8_t typeAfter, subtypeAfter, flagsAfter;
  } cases[] = {
      {"a Linux telnet daemon", kTelnet, 1, 0, 0, 10, 4, 1},
      {"a banner without negotiation", kAixBanner, 1, 0, 0, 10, 3, 1},
      {"a Samba server", kTelnet, 1, 1, 31, 10, 4, 1},
      {"another Windows server: not probed", kTelnet, 1, 1, 5, 1, 5, 0},
      {"a Mac: not probed", kTelnet, 1, 11, 0, 11, 0, 0},
      {"not marked: not probed", kTelnet, 0, 0, 0, 0, 0, 0},
      {"no telnet: nothing found", kClosed, 1, 0, 0, 0, 0, 0},
  };
  std::vector<DeviceEntry*> devices;
  for (const auto& c : cases) {
    DeviceEntry& device = AddDevice(c.address);
    device.selectionMarks[kSelectUnixBanner] = c.marked;
    device.type = c.type;
    device.subtype = c.subtype;
    devices.push_back(&device);
  }
  int result = -1;
  lab_->RunInEngine([&] { result = UnixBannerScan(); });
  EXPECT_EQ(result, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(devices[i]->type, cases[i].typeAfter);
    EXPECT_EQ(devices[i]->subtype, cases[i].subtypeAfter);
    EXPECT_EQ(devices[i]->flags, cases[i].flagsAfter);
  }
}

TEST_F(TcpNetbiosLabTest, PrinterPortProbeMakesPrintersOfTheDevicesWithAPrintingPort) {
  const struct {
    const char* what;
    const char* address;
    uint8_t snmpAnswer, type;
    uint8_t typeAfter, subtypeAfter, flagsAfter, classAfter;
  } cases[] = {
      {"9100 and 515", kPrinterBoth, 1, 0, 14, 0x02, 0x41, 1},
      {"515 only", kPrinterLpd, 1, 0, 14, 0x03, 0x21, 1},
      {"no printing port", kClosed, 1, 0, 0, 0, 0, 0},
      {"no SNMP answer: not probed", kPrinterBoth, 0, 0, 0, 0, 0, 0},
      {"NetBIOS host: not probed", kPrinterBoth, 1, 3, 3, 0, 0, 0},
  };
  std::vector<DeviceEntry*> devices;
  for (const auto& c : cases) {
    DeviceEntry& device = AddDevice(c.address);
    ProbeAnswerMark(device, kProbeSnmp) = c.snmpAnswer;
    device.type = c.type;
    devices.push_back(&device);
  }
  int result = -1;
  lab_->RunInEngine([&] { result = PrinterPortProbe(); });
  EXPECT_EQ(result, kPrinterFound);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(devices[i]->type, cases[i].typeAfter);
    EXPECT_EQ(devices[i]->subtype, cases[i].subtypeAfter);
    EXPECT_EQ(devices[i]->flags, cases[i].flagsAfter);
    EXPECT_EQ(devices[i]->classCode, cases[i].classAfter);
    EXPECT_EQ((devices[i]->foundBy & kFoundAnswered) != 0, cases[i].typeAfter == 14);
  }

  // Only devices without a printing port, then nobody to probe.
  DeviceCount = 0;
  ProbeAnswerMark(AddDevice(kClosed), kProbeSnmp) = 1;
  lab_->RunInEngine([&] { result = PrinterPortProbe(); });
  EXPECT_EQ(result, kPrinterNoneFound);
  DeviceCount = 0;
  AddDevice(kPrinterBoth);
  lab_->RunInEngine([&] { result = PrinterPortProbe(); });
  EXPECT_EQ(result, kPrinterNoneProbed);
}

}  // namespace
}  // namespace kestrin
