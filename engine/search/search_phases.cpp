#include "engine/search/search_phases.h"

#include "engine/core/switch_table.h"
#include "engine/probes/arp_probe.h"
#include "engine/probes/dns_ptr_scan.h"
#include "engine/probes/icmp_probe.h"
#include "engine/probes/server_info_scan.h"

namespace kestrin {
namespace {

// Until the discovery over SNMP is built, the hubs present are the virtual hubs: they need no
// answer to be recognised.
int SwitchAgentScanNotBuilt() {
  int present = 0;
  for (int i = 0; i < SwitchCount; ++i) {
    SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (hub.isVirtual == 0) continue;
    hub.recognised = 1;
    ++present;
  }
  return present;
}

// Phases whose parts are not built yet do nothing.
int SwitchPollScanNotBuilt(uint32_t, uint32_t) { return 0; }
void StoredListMergeNotBuilt(uint32_t) {}
int VendorNamesFillNotBuilt() { return 0; }
int Nbt1ScannerNotBuilt() { return 0; }
int SnmpProbePassNotBuilt() { return 0; }
int ServiceProbeScanNotBuilt() { return 0; }
int UnixBannerScanNotBuilt() { return 0; }
int PrinterPortProbeNotBuilt() { return 0; }
int HostResourceScanNotBuilt() { return 0; }
void DeviceClassifyNotBuilt() {}
void AlertListBuildNotBuilt() {}
void DeviceListWriteNotBuilt() {}
void SwitchLinkNamesFillNotBuilt() {}
int ScanReportAppendNotBuilt(uint32_t, int, std::u16string_view, uint8_t, uint8_t) { return 0; }

}  // namespace

SearchPhases SearchPhaseDefaults() {
  SearchPhases phases{};
  phases.arpCacheFlush = ArpCacheFlush;
  phases.storedAddressPing = StoredAddressPing;
  phases.icmpRangePing = IcmpRangePing;
  phases.arpHarvest = ArpHarvest;
  phases.switchAgentScan = SwitchAgentScanNotBuilt;
  phases.switchPollScan = SwitchPollScanNotBuilt;
  phases.storedListMerge = StoredListMergeNotBuilt;
  phases.vendorNamesFill = VendorNamesFillNotBuilt;
  phases.icmpScanner1 = Icmp_Scanner1;
  phases.arpAliveMark = ArpAliveMark;
  phases.nbt1Scanner = Nbt1ScannerNotBuilt;
  phases.serverInfoScan = ServerInfoScan;
  phases.snmpProbePass = SnmpProbePassNotBuilt;
  phases.serviceProbeScan = ServiceProbeScanNotBuilt;
  phases.unixBannerScan = UnixBannerScanNotBuilt;
  phases.dnsPtrScan = DnsPtrScan;
  phases.printerPortProbe = PrinterPortProbeNotBuilt;
  phases.hostResourceScan = HostResourceScanNotBuilt;
  phases.deviceClassify = DeviceClassifyNotBuilt;
  phases.alertListBuild = AlertListBuildNotBuilt;
  phases.deviceListWrite = DeviceListWriteNotBuilt;
  phases.switchLinkNamesFill = SwitchLinkNamesFillNotBuilt;
  phases.scanReportAppend = ScanReportAppendNotBuilt;
  return phases;
}

SearchPhases SearchPhaseTable = SearchPhaseDefaults();

}  // namespace kestrin
