#include "engine/search/search_phases.h"

#include "engine/core/switch_table.h"
#include "engine/device_poll/host_resource_poll.h"
#include "engine/device_poll/snmp_probe_pass.h"
#include "engine/probes/arp_probe.h"
#include "engine/probes/dns_ptr_scan.h"
#include "engine/probes/icmp_probe.h"
#include "engine/probes/netbios_scan.h"
#include "engine/probes/server_info_scan.h"
#include "engine/probes/service_probe.h"
#include "engine/report/scan_report.h"
#include "engine/store/alert_list_build.h"
#include "engine/store/device_classify.h"
#include "engine/store/device_list_write.h"
#include "engine/store/stored_list_merge.h"
#include "engine/store/switch_link_names.h"
#include "engine/store/vendor_names.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_poll_scan.h"

namespace kestrin {

SearchPhases SearchPhaseDefaults() {
  SearchPhases phases{};
  phases.arpCacheFlush = ArpCacheFlush;
  phases.storedAddressPing = StoredAddressPing;
  phases.icmpRangePing = IcmpRangePing;
  phases.arpHarvest = ArpHarvest;
  phases.switchAgentScan = SwitchAgentScan;
  phases.switchPollScan = SwitchPollScan;
  phases.storedListMerge = StoredListMerge;
  phases.vendorNamesFill = VendorNamesFill;
  phases.icmpScanner1 = Icmp_Scanner1;
  phases.arpAliveMark = ArpAliveMark;
  phases.nbt1Scanner = NBT1_Scanner;
  phases.serverInfoScan = ServerInfoScan;
  phases.snmpProbePass = SnmpProbePass;
  phases.serviceProbeScan = ServiceProbeScan;
  phases.unixBannerScan = UnixBannerScan;
  phases.dnsPtrScan = DnsPtrScan;
  phases.printerPortProbe = PrinterPortProbe;
  phases.hostResourceScan = HostResourceScan;
  phases.deviceClassify = DeviceClassify;
  phases.alertListBuild = AlertListBuild;
  phases.deviceListWrite = DeviceListWrite;
  phases.switchLinkNamesFill = SwitchLinkNamesFill;
  phases.scanReportAppend = ScanReportAppend;
  return phases;
}

SearchPhases SearchPhaseTable = SearchPhaseDefaults();

}  // namespace kestrin
