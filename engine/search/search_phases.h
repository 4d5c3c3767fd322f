#pragma once
// The phases of a search: every function that Search_Thread calls out to, in one table, so that
// the order of the phases, the options that enable them and the notices around them live in one
// place (search_thread.cpp) while each phase is built in the folder of its own subsystem.
//
// The table holds the engine's own phases from the start (SearchPhaseDefaults). A test that
// wants a phase recorded or faked puts its function into SearchPhaseTable and puts
// SearchPhaseDefaults() back after.
//
// What every phase may rely on and must keep
//   - It runs on the search thread, which holds DataLock for the whole search
//   (engine/core/locks.h):
//     it may read and write the device table, the switch table and its texts without more locks,
//     and must never take DataLock itself.
//   - It tests SearchAbort (engine/core/state.h) in its loops and returns early once it is set;
//     it returns only after every worker thread it started has ended.
//   - The device table (engine/core/device_table.h) holds DeviceCount entries; a phase that adds
//     devices creates each with DeviceEntryCreate(index, searchTime) and raises DeviceCount.
//   - It sends no notice: the search sends the progress notices before the phases.
//
// The order of the calls and when each runs (the option bytes are EngineSettings' search
// conditions, 1 = on):
//   arpCacheFlush            when at least one hub is registered
//   storedAddressPing        arpConsistencyCheck on
//   icmpRangePing, arpHarvest  per virtual hub whose subnet has fewer than 2,000 addresses
//   switchAgentScan          always (hubs registered); above 0 then switchPollScan
//   storedListMerge          the table holds devices; then vendorNamesFill when it still does
//   icmpScanner1, arpAliveMark  any of pingSearch .. portScan on ("52")
//   nbt1Scanner              windowsExtendedScan ("53")
//   serverInfoScan           windowsExtendedScan and windowsNameScan ("54")
//   snmpProbePass            snmpScan ("55")
//   serviceProbeScan         portScan ("56")
//   unixBannerScan           fingerPrintScan, when the search marked a device ("57")
//   dnsPtrScan               lookUpHostNames ("59")
//   printerPortProbe         pingSearch and snmpScan
//   hostResourceScan         snmpScan and snmpResourceScan, when the search marked a device
//   deviceClassify           the table holds devices ("5E")
//   alertListBuild, deviceListWrite, switchLinkNamesFill  the table holds devices
//   scanReportAppend         always, also after an abort
// The probe phases (icmpScanner1 .. hostResourceScan) run only while the table holds devices and
// SearchAbort is clear; after an abort nothing from deviceClassify on runs but scanReportAppend.

#include <cstdint>
#include <string_view>

namespace kestrin {

struct SearchPhases {
  // --- before the hubs are read ---
  // Empties this host's ARP cache.
  void (*arpCacheFlush)();
  // Pings the addresses of device_list.all into StoredPingList; *count = its entries.
  int (*storedAddressPing)(int* count);
  // Pings host-order addresses firstHost up to, not including, endHost into RangePingList.
  int (*icmpRangePing)(uint32_t firstHost, uint32_t endHost);
  // Fills ArpHarvestTable from RangePingList over the same range; *count = its entries.
  void (*arpHarvest)(uint32_t firstHost, uint32_t endHost, int* count, uint16_t groupId,
                     uint16_t switchNumber, uint32_t switchKey);

  // --- the hubs ---
  // Asks every hub for its description. Returns the hubs present (recognised real hubs plus the
  // virtual hubs), or a negative value when the SNMP session cannot be opened. Sets the hubs'
  // answered and recognised marks and the model texts (SwitchTextTable,
  // engine/core/switch_table.h).
  int (*switchAgentScan)();
  // Polls every recognised real hub: fills the device table from the forwarding tables and
  // writes the per-hub files. Returns 0, or 1 when the SNMP session cannot be opened. The search
  // passes its start time and noLink 0; the "A1" request passes noLink 1.
  int (*switchPollScan)(uint32_t scanTime, uint32_t noLink);

  // --- the stored devices ---
  // Joins the stored device list into the table (known devices get their identity back; stored
  // devices not seen now are appended).
  void (*storedListMerge)(uint32_t searchTime);
  // Vendor names of the devices and of the hubs (SwitchTextTable). 0 done, else why not.
  int (*vendorNamesFill)();

  // --- the probe phases ---
  int (*icmpScanner1)();  // pings the devices not pinged yet; alive marks
  void (*arpAliveMark)();
  int (*nbt1Scanner)();       // NetBIOS node status
  int (*serverInfoScan)();    // Windows server information
  int (*snmpProbePass)();     // SNMP descriptions, printers and UPSes
  int (*serviceProbeScan)();  // TCP services
  int (*unixBannerScan)();    // UNIX banners of the devices whose selection mark 5 is set
  int (*dnsPtrScan)();        // DNS names
  int (*printerPortProbe)();  // printer ports
  int (*hostResourceScan)();  // host resources of the devices whose selection mark 4 is set

  // --- the results ---
  void (*deviceClassify)();
  // Counts the devices into SearchCounts, fills NewAlertSwitchList (engine/core/search_counters.h)
  // and writes alert_dev.List.
  void (*alertListBuild)();
  void (*deviceListWrite)();      // device_list.all and the .name.dev files
  void (*switchLinkNamesFill)();  // the device names in the hubs' LINK files
  // Appends this search's record to the month's report: mode 1 timer, 2 manual; the report path;
  // the hub alert summary (1 health, 2 traffic) and the part of it whose mail is on.
  int (*scanReportAppend)(uint32_t searchStart, int mode, std::u16string_view reportPath,
                          uint8_t alertSummary, uint8_t mailAlertSummary);
};

// The table Search_Thread calls. Written before the workers start, and by tests.
extern SearchPhases SearchPhaseTable;

// The table as the engine starts with it: the engine's own routine for every phase.
SearchPhases SearchPhaseDefaults();

}  // namespace kestrin
