// The SNMP phase of a search against real agents on loopback: snmpsim serving real-world system
// descriptions, printers and UPSes (one data set per community, each device asking in its own
// community), and net-snmp's snmpd as an ordinary host that must stay neither printer nor UPS.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/control_record.h"
#include "common/text_field.h"
#include "engine/core/search_counters.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/device_poll/device_poll_budget.h"
#include "engine/device_poll/device_sysdescr.h"
#include "engine/device_poll/printer_ups.h"
#include "engine/device_poll/snmp_probe_pass.h"
#include "engine/snmp/agent_vendor.h"
#include "tests/engine/snmp/snmp_poll_fixture.h"
#include "tests/support/snmp_agents.h"

namespace kestrin::testing {
namespace {

std::string Described(const std::string& description, std::vector<std::string> more = {}) {
  more.push_back("1.3.6.1.2.1.1.1.0|4|" + description);
  more.push_back("1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.8072.3.2.10");
  return SnmprecText(more);
}

const char kPrinterDescription[] =
    "RICOH MP C3004ex 1.09 / RICOH Network Printer C model / RICOH Network Scanner C model / "
    "RICOH Network Facsimile C model";

std::vector<std::string> PrinterObjects(bool withDeviceStatus) {
  std::vector<std::string> lines = {
      "1.3.6.1.2.1.43.10.2.1.4.1.1|65|123456",  // prtMarkerLifeCount
      "1.3.6.1.2.1.43.10.2.1.5.1.1|65|7890",    // prtMarkerPowerOnCount
      "1.3.6.1.2.1.25.3.5.1.1.1|2|3",           // hrPrinterStatus: idle
      "1.3.6.1.2.1.25.3.5.1.2.1|4x|80",         // hrPrinterDetectedErrorState: lowPaper
  };
  if (withDeviceStatus) lines.push_back("1.3.6.1.2.1.25.3.2.1.5.1|2|2");  // running
  return lines;
}

std::map<std::string, std::string> DataSets() {
  return {
      {"win61", Described("Hardware: Intel64 Family 6 Model 85 Stepping 4 AT/AT COMPATIBLE - "
                          "Software: Windows Version 6.1 (Build 7601 Multiprocessor Free)")},
      {"win52", Described("Hardware: x86 Family 15 Model 4 Stepping 1 AT/AT COMPATIBLE - "
                          "Software: Windows Version 5.2 (Build 3790 Uniprocessor Free)")},
      {"win10", Described("Hardware: Intel64 Family 6 Model 158 Stepping 10 AT/AT COMPATIBLE - "
                          "Software: Windows Version 10.0 (Build 19045 Multiprocessor Free)")},
      {"winnone", Described("Hardware: ARM Cortex-A9 - Software: Windows Embedded Compact")},
      {"cisco", Described("Cisco IOS Software, C2960 Software (C2960-LANBASEK9-M), Version "
                          "15.0(2)SE11, RELEASE SOFTWARE (fc3)")},
      {"linux", Described("Linux labhost 6.1.0-18-amd64 #1 SMP PREEMPT_DYNAMIC Debian "
                          "6.1.76-1 (2024-02-01) x86_64")},
      {"printer", Described(kPrinterDescription, PrinterObjects(true))},
      {"printerno3", Described(kPrinterDescription, PrinterObjects(false))},
      {"apc", Described("APC Web/SNMP Management Card (MB:v4.1.0 PF:v6.8.2 "
                        "PN:apc_hw05_aos_682.bin AF1:v6.8.2 MN:AP9631 HR:05 SN: 5A1234E56789)",
                        {
                            "1.3.6.1.4.1.318.1.1.1.1.1.1.0|4|Smart-UPS 1500",
                            "1.3.6.1.4.1.318.1.1.1.1.2.3.0|4|AS1234567890",
                            "1.3.6.1.4.1.318.1.1.1.4.1.1.0|2|2",  // onLine
                            "1.3.6.1.4.1.318.1.1.1.2.1.1.0|2|2",  // batteryNormal
                            "1.3.6.1.4.1.318.1.1.1.2.2.4.0|2|1",  // no replacement needed
                            "1.3.6.1.4.1.318.1.1.1.2.2.1.0|66|100",
                            "1.3.6.1.4.1.318.1.1.1.2.2.2.0|66|27",
                        })},
      {"upsmib",
       Described("Network Management Card for UPS",
                 {
                     "1.3.6.1.2.1.33.1.1.1.0|4|EATON", "1.3.6.1.2.1.33.1.1.2.0|4|5PX 1500",
                     "1.3.6.1.2.1.33.1.1.3.0|4|02.14.0026", "1.3.6.1.2.1.33.1.1.4.0|4|NMC 1.2",
                     "1.3.6.1.2.1.33.1.2.1.0|2|2",   // batteryNormal
                     "1.3.6.1.2.1.33.1.2.2.0|2|42",  // seconds on battery
                     "1.3.6.1.2.1.33.1.2.4.0|2|97", "1.3.6.1.2.1.33.1.2.7.0|2|25",
                     "1.3.6.1.2.1.33.1.4.1.0|2|3",  // normal
                 })},
  };
}

uint32_t U32At(const DeviceEntry& d, size_t at) {
  const uint8_t* b = d.valueBlock + at;
  return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
}

class DeviceSnmpPeerTest : public SnmpLayerFixture {
 protected:
  static void SetUpTestSuite() {
    snmpsim_ = std::make_unique<SnmpsimAgent>(DataSets());
    // Besides its own community, the host answers the site's read community "labro", and
    // "kestrin-v1" in SNMPv1 only.
    snmpd_ = std::make_unique<SnmpdAgent>(
        "rocommunity netsnmp 127.0.0.1\n"
        "rocommunity labro 127.0.0.1\n"
        "com2sec v1only 127.0.0.1 kestrin-v1\n"
        "group v1group v1 v1only\n"
        "view everything included .1\n"
        "access v1group \"\" v1 noauth exact everything none none\n"
        "sysdescr Linux netsnmp-host 6.1.0-18-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 "
        "x86_64\n",
        "netsnmp");
  }
  static void TearDownTestSuite() {
    snmpsim_.reset();
    snmpd_.reset();
  }

  void SetUp() override {
    SnmpLayerFixture::SetUp();
    ASSERT_TRUE(DeviceTableAllocate());
    saved_ = EngineSettings;
    EngineSettings.scanOnlyPingAnswered = kOptionOff;
    SearchAbort = 0;
  }
  void TearDown() override {
    SnmpLayerFixture::TearDown();
    DevicePollBudgetReset();
    EngineSettings = saved_;
    DeviceTableFree();
  }

  // A device on the agent's loopback address that asks in `community`.
  static DeviceEntry& Device(const char* community, uint8_t type = 0, uint8_t subtype = 0) {
    DeviceEntry& d = DeviceEntryCreate(DeviceCount++, 1000);
    std::strcpy(d.addressText, "127.0.0.1");
    d.addressNet = htonl(INADDR_LOOPBACK);
    d.alive = 1;
    d.type = type;
    d.subtype = subtype;
    std::strcpy(d.community, community);
    return d;
  }

  static std::unique_ptr<SnmpsimAgent> snmpsim_;
  static std::unique_ptr<SnmpdAgent> snmpd_;
  ControlRecord saved_{};
};

std::unique_ptr<SnmpsimAgent> DeviceSnmpPeerTest::snmpsim_;
std::unique_ptr<SnmpdAgent> DeviceSnmpPeerTest::snmpd_;

TEST_F(DeviceSnmpPeerTest, DescriptionsPrintersAndUpsesAsTheAgentsTellThem) {
  ASSERT_TRUE(snmpsim_->Running()) << snmpsim_->Log();
  UseAgent(snmpsim_->Port(), 2);
  DeviceCount = 0;
  DeviceEntry& win61 = Device("win61");
  DeviceEntry& win52 = Device("win52");
  DeviceEntry& win10 = Device("win10", 3);
  DeviceEntry& winNone = Device("winnone");
  DeviceEntry& cisco3 = Device("cisco", 3);
  DeviceEntry& cisco1 = Device("cisco", 1, 13);
  DeviceEntry& linux3 = Device("linux", 3);
  DeviceEntry& printer = Device("printer");
  DeviceEntry& printerNo3 = Device("printerno3");
  DeviceEntry& apc = Device("apc");
  DeviceEntry& upsMib = Device("upsmib");
  DeviceEntry& silent = Device("nobody");
  EngineSettings.logSnmpSweepErrors = 2;  // as the search conditions write it

  EXPECT_EQ(SnmpProbePass(), 0);

  const struct {
    const char* name;
    const DeviceEntry& device;
    uint8_t type, subtype, role, classCode, flags;
  } kinds[] = {
      {"windows 6.1", win61, 2, 11, 1, 0, kDeviceClassified},
      {"windows 5.2", win52, 2, 9, 1, 0, kDeviceClassified},
      {"windows 10.0", win10, 2, 18, 1, 0, kDeviceClassified},
      {"windows without version", winNone, 2, 0, 0, 0, kDeviceClassified},
      {"cisco, netbios", cisco3, 15, 1, 0, kVendorCisco, kDeviceClassified},
      {"cisco, server information", cisco1, 1, 13, 0, 0, kDeviceClassified},
      {"linux, netbios", linux3, 10, 4, 31, 0, kDeviceClassified},
      {"printer", printer, 14, 1, 0, 1, kDeviceSnmpPrinterOrUps},
      {"printer without hrDeviceStatus", printerNo3, 14, 1, 0, 1, kDeviceSnmpPrinterOrUps},
      {"enterprise-318 ups", apc, 16, 2, 0, 2, kDeviceSnmpPrinterOrUps},
      {"ups-mib ups", upsMib, 16, 1, 0, 2, kDeviceSnmpPrinterOrUps},
      {"no agent in that community", silent, 0, 0, 0, 0, 0},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    const DeviceEntry& d = k.device;
    EXPECT_EQ(d.type, k.type);
    EXPECT_EQ(d.subtype, k.subtype);
    EXPECT_EQ(d.role, k.role);
    EXPECT_EQ(d.classCode, k.classCode);
    EXPECT_EQ(d.flags, k.flags);
    const bool answers = &d != &silent;
    EXPECT_EQ(d.probeMarks[2 * kProbeSnmp], answers ? 1 : 0) << "a request that failed is unsent";
    EXPECT_EQ(d.probeMarks[2 * kProbeSnmp + 1], answers ? 1 : 0);
    EXPECT_EQ(d.selectionMarks[kSelectSnmpPoll], answers ? 1 : 0);
    EXPECT_EQ((d.foundBy & kFoundAnswered) != 0, answers);
    if (k.type != 14 && k.type != 16) {
      EXPECT_TRUE(std::all_of(d.valueBlock, d.valueBlock + 16, [](uint8_t b) { return b == 0; }))
          << "no printer or UPS values";
    }
  }
  EXPECT_EQ(FieldText(cisco1.texts.systemDescription).substr(0, 17), "Cisco IOS Softwar");
  EXPECT_EQ(FieldText(printer.texts.systemDescription),
            std::string_view(kPrinterDescription).substr(0, 79));
  EXPECT_EQ(FieldText(silent.texts.systemDescription), "");

  EXPECT_EQ(U32At(printer, 0), 123456u);
  EXPECT_EQ(U32At(printer, 4), 7890u);
  EXPECT_EQ(printer.valueBlock[8], 2);
  EXPECT_EQ(printer.valueBlock[9], 3);
  EXPECT_EQ(printer.valueBlock[10], 0x80);
  // hrDeviceStatus missing: its byte stays 0, the queries after it still ran.
  EXPECT_EQ(U32At(printerNo3, 0), 123456u);
  EXPECT_EQ(printerNo3.valueBlock[8], 0);
  EXPECT_EQ(printerNo3.valueBlock[9], 3);
  EXPECT_EQ(printerNo3.valueBlock[10], 0x80);

  EXPECT_EQ(FieldText(apc.workgroup), "Smart-UPS 1500");
  EXPECT_EQ(FieldText(apc.netbiosName), "AS1234567890");
  const uint8_t apcValues[] = {100, 27, 2, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(apcValues, apcValues + 16, apc.valueBlock));

  EXPECT_EQ(FieldText(upsMib.osText), "EATON");
  EXPECT_EQ(FieldText(upsMib.workgroup), "5PX 1500");
  EXPECT_EQ(FieldText(upsMib.netbiosName), "02.14.0026");
  EXPECT_EQ(upsMib.valueBlock[0], 97);
  EXPECT_EQ(upsMib.valueBlock[1], 25);
  EXPECT_EQ(upsMib.valueBlock[2], 3);
  EXPECT_EQ(upsMib.valueBlock[3], 2);
  EXPECT_EQ(U32At(upsMib, 8), 42u);

  // The device without an agent in its community is counted for the search's end line, and has
  // no line of its own.
  EXPECT_EQ(SearchSnmpSilentDevices, 1u);
  for (const LogLine& line : Logged()) {
    EXPECT_EQ(line.text.find("SNMP Callback Error"), std::string::npos) << line.text;
  }
}

// net-snmp answers a GET of an object it lacks with noSuchObject under SNMPv2c: that is an error,
// not a printer's or a UPS's value.
TEST_F(DeviceSnmpPeerTest, ANetSnmpHostStaysNeitherPrinterNorUps) {
  ASSERT_TRUE(snmpd_->Running()) << snmpd_->Log();
  UseAgent(snmpd_->Port(), 2);
  DeviceCount = 0;
  DeviceEntry& host = Device("netsnmp");
  EXPECT_EQ(SnmpProbePass(), 0);
  EXPECT_EQ(host.probeMarks[2 * kProbeSnmp + 1], 1);
  EXPECT_EQ(host.type, 10);
  EXPECT_EQ(host.subtype, 4);
  EXPECT_EQ(host.role, 0);
  EXPECT_EQ(host.flags, kDeviceClassified);
  EXPECT_EQ(host.classCode, 0);
  EXPECT_EQ(FieldText(host.osText), "");
  EXPECT_EQ(FieldText(host.workgroup), "");
  EXPECT_TRUE(std::all_of(host.valueBlock, host.valueBlock + 16, [](uint8_t b) { return b == 0; }));
  // Asked again, the first query of each poll ends it with an error status (step 0, cause 3).
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback6), 0);
  EXPECT_EQ(PrinterQueries(host, "netsnmp"), 3);
  EXPECT_EQ(UpsQueries(host, "netsnmp"), 3);
  SnmpSessionClose();
  EXPECT_EQ(host.type, 10);
}

// A device without a community of its own is asked in the site's read community of the settings
// record, not in the built-in one.
TEST_F(DeviceSnmpPeerTest, TheSitesReadCommunityReachesTheDevicePass) {
  ASSERT_TRUE(snmpd_->Running()) << snmpd_->Log();
  UseAgent(snmpd_->Port(), 2);
  std::snprintf(EngineSettings.readCommunity, sizeof EngineSettings.readCommunity, "labro");
  DeviceCount = 0;
  DeviceEntry& host = Device("");
  EXPECT_EQ(DeviceCommunity(host), "labro");
  EXPECT_EQ(SnmpProbePass(), 0);
  EXPECT_EQ(host.probeMarks[2 * kProbeSnmp + 1], 1);
  EXPECT_EQ(host.type, 10);
  EXPECT_EQ(FieldText(host.texts.systemDescription).substr(0, 19), "Linux netsnmp-host ");
  // With no site community either, the built-in one is asked.
  std::memset(EngineSettings.readCommunity, 0, sizeof EngineSettings.readCommunity);
  EXPECT_EQ(DeviceCommunity(host), kDefaultReadCommunity);
}

// A host that answers only SNMPv1 is described after its v2c silence, and asked in v1 afterwards.
TEST_F(DeviceSnmpPeerTest, AHostThatSpeaksOnlyV1IsDescribedAndAskedInV1) {
  ASSERT_TRUE(snmpd_->Running()) << snmpd_->Log();
  UseAgent(snmpd_->Port(), 2);
  DeviceCount = 0;
  DeviceEntry& host = Device("kestrin-v1");
  EXPECT_EQ(SnmpProbePass(), 0);
  EXPECT_EQ(host.probeMarks[2 * kProbeSnmp + 1], 1);
  EXPECT_TRUE(host.snmpRequest.profile.v1Only);
  EXPECT_EQ(host.type, 10);
  EXPECT_EQ(host.subtype, 4);
  // Its printer query goes out in v1: net-snmp says noSuchName, an error status (cause 3).
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback6), 0);
  EXPECT_EQ(PrinterQueries(host, "kestrin-v1"), 3);
  SnmpSessionClose();
}

}  // namespace
}  // namespace kestrin::testing
