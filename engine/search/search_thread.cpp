#include "engine/search/search_thread.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "common/control_record.h"
#include "common/probe_faults.h"
#include "common/registry.h"
#include "common/res_string.h"
#include "common/scan_log_record.h"
#include "common/stamp.h"
#include "common/win_format.h"
#include "engine/core/data_writes.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/locks.h"
#include "engine/core/log.h"
#include "engine/core/messages.h"
#include "engine/core/ping_lists.h"
#include "engine/core/search_counters.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/device_poll/device_poll_budget.h"
#include "engine/probes/icmp_probe.h"
#include "engine/probes/netbios_scan.h"
#include "engine/search/scan_log.h"
#include "engine/search/search_mails.h"
#include "engine/search/search_phases.h"
#include "engine/search/search_steps.h"
#include "engine/search/switch_history.h"
#include "engine/search/virtual_hubs.h"

namespace kestrin {

int (*SearchClockRead)(StampRecordA* now) = StampNowA;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kSearchStartString = 2036;
constexpr uint32_t kClockTooEarlyString = 2037;
constexpr uint32_t kSearchEndString = 2038;
constexpr uint32_t kPhasesFailedString = 2130;
constexpr char16_t kFunctionNumber[] = u"1101";
constexpr char16_t kFunctionName[] = u"Search_Thread";

// Progress codes of a manual search ("S1M0").
constexpr char kProgressStarted[] = "51";
constexpr char kProgressAlive[] = "52";
constexpr char kProgressNetbios[] = "53";
constexpr char kProgressServerInfo[] = "54";
constexpr char kProgressSnmp[] = "55";
constexpr char kProgressServices[] = "56";
constexpr char kProgressUnixBanner[] = "57";
constexpr char kProgressDns[] = "59";
constexpr char kProgressFiles[] = "5E";

// One search as it runs: when it started, where its log line and report go, and what it found.
struct SearchRun {
  int mode = kSearchTimer;
  StampRecordA start{};
  uint32_t startSeconds = 0;
  Clock::time_point startClock;
  std::u16string logFolder;
  ScanFilePaths paths;
  ScanLogRecord line{};
  int lineRecord = 0;  // record number of the appended log line; 0 when the append failed
  uint8_t alertSummary = 0;
  uint8_t mailSummary = 0;
  uint32_t recognisedHubs = 0;
  uint32_t failedPhases = 0;          // kPhase* bits (common/probe_faults.h)
  uint32_t writeFailuresAtStart = 0;  // DataWriteFailures() when the search began

  bool Manual() const { return mode == kSearchManual; }
  uint32_t ElapsedMs() const {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - startClock).count());
  }
};

void Progress(const SearchRun& run, const char* code) {
  if (run.Manual()) EngineNoticeSend(kNoticeManualProgress, code);
}

bool On(uint8_t option) { return option == kOptionOn; }

bool Aborted() { return SearchAbort.load() != 0; }

// Steps before the first probe: the table back to empty, the counters 0, the lists cleared.
void SearchTablesReset() {
  DeviceCount = 0;
  SearchCountersReset();
  DevicePollBudgetReset();
  StoredPingList.clear();
  RangePingList.clear();
  ArpHarvestTable.clear();
  VirtualHubHarvestReset();
}

// A manual search's first notice waits, briefly, until the reply that accepted it has gone out.
void AcceptanceReplyWait(const SearchRun& run) {
  if (run.Manual()) {
    for (int turn = 0; turn < kSearchReplyWaitTurns && SearchReplyPending.load() != 0; ++turn) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Progress(run, kProgressStarted);
  }
  SearchReplyPending = 0;
}

// The hubs: ARP cache emptied, per-search fields reset, stored addresses and virtual hubs'
// subnets pinged, then the discovery and the poll.
void HubsRead(SearchRun& run) {
  const SearchPhases& phases = SearchPhaseTable;
  phases.arpCacheFlush();
  SearchHubsReset();
  if (On(EngineSettings.arpConsistencyCheck)) {
    int count = 0;
    if (phases.storedAddressPing(&count) == kIcmpOpenFailed) run.failedPhases |= kPhaseIcmp;
  }
  if (!VirtualHubsPing()) run.failedPhases |= kPhaseIcmp;
  const int present = phases.switchAgentScan();
  if (present > 0) {
    run.recognisedHubs = static_cast<uint32_t>(present);
    if (phases.switchPollScan(run.startSeconds, 0) != 0) run.failedPhases |= kPhaseHubPoll;
  } else if (present < 0) {
    EngineLogWrite(kLogHubDiscovery, kFunctionNumber, u" AgenttScan Error", u"0002", kFunctionName);
    run.failedPhases |= kPhaseHubPoll;
  }
  run.line.phaseMs[kScanPhaseHubPoll] = static_cast<uint16_t>(run.ElapsedMs());
}

// The probe phases, in their order, each when the search conditions enable it and the search
// has not been aborted. A phase's run returns the kPhase* bit of a failure that cost it its whole
// work (its socket or session could not be opened), else 0.
struct ProbePhase {
  bool (*enabled)(const ControlRecord& s);
  const char* progress;  // nullptr: no notice
  int logField;          // kScanPhaseCount: no field of its own
  uint32_t (*run)(const SearchRun& run);
};

uint32_t AliveRun(const SearchRun&) {
  StoredPingAnswersCopy();
  const int pinged = SearchPhaseTable.icmpScanner1();
  SearchPhaseTable.arpAliveMark();
  return pinged == kIcmpOpenFailed ? kPhaseIcmp : 0;
}
uint32_t NetbiosRun(const SearchRun&) {
  return SearchPhaseTable.nbt1Scanner() != kNbtScanDone ? kPhaseNetbios : 0;
}
uint32_t UnixBannerRun(const SearchRun& run) {
  if (UnixBannerMark() == 0) return 0;
  Progress(run, kProgressUnixBanner);
  SearchPhaseTable.unixBannerScan();
  return 0;
}
uint32_t HostResourceRun(const SearchRun&) {
  if (HostResourceMark() == 0) return 0;
  return SearchPhaseTable.hostResourceScan() != 0 ? kPhaseHostResources : 0;
}
// A phase whose result says nothing of a failure of the whole phase.
template <int (*SearchPhases::*phase)()>
uint32_t PlainRun(const SearchRun&) {
  (SearchPhaseTable.*phase)();
  return 0;
}

const ProbePhase kProbePhases[] = {
    {[](const ControlRecord& s) {
       return On(s.pingSearch) || On(s.windowsExtendedScan) || On(s.windowsNameScan) ||
              On(s.snmpScan) || On(s.portScan);
     },
     kProgressAlive, kScanPhaseAlive, AliveRun},
    {[](const ControlRecord& s) { return On(s.windowsExtendedScan); }, kProgressNetbios,
     kScanPhaseNetbios, NetbiosRun},
    {[](const ControlRecord& s) { return On(s.windowsExtendedScan) && On(s.windowsNameScan); },
     kProgressServerInfo, kScanPhaseServerInfo, PlainRun<&SearchPhases::serverInfoScan>},
    {[](const ControlRecord& s) { return On(s.snmpScan); }, kProgressSnmp, kScanPhaseSnmp,
     PlainRun<&SearchPhases::snmpProbePass>},
    {[](const ControlRecord& s) { return On(s.portScan); }, kProgressServices, kScanPhaseServices,
     PlainRun<&SearchPhases::serviceProbeScan>},
    {[](const ControlRecord& s) { return On(s.fingerPrintScan); }, nullptr, kScanPhaseUnixBanner,
     UnixBannerRun},
    {[](const ControlRecord& s) { return On(s.lookUpHostNames); }, kProgressDns, kScanPhaseDns,
     PlainRun<&SearchPhases::dnsPtrScan>},
    {[](const ControlRecord& s) { return On(s.pingSearch) && On(s.snmpScan); }, nullptr,
     kScanPhaseCount, PlainRun<&SearchPhases::printerPortProbe>},
    {[](const ControlRecord& s) { return On(s.snmpScan) && On(s.snmpResourceScan); }, nullptr,
     kScanPhaseHostResources, HostResourceRun},
};

// Whether any probe phase is asked for at all.
bool ProbesWanted(const ControlRecord& s) {
  return On(s.lookUpHostNames) || On(s.pingSearch) || On(s.windowsExtendedScan) ||
         On(s.windowsNameScan) || On(s.snmpScan) || On(s.portScan) || On(s.fingerPrintScan) ||
         On(s.engineOption41) || On(s.engineOption42);
}

void ProbePhasesRun(SearchRun& run) {
  if (DeviceCount == 0 || !ProbesWanted(EngineSettings)) return;
  for (const ProbePhase& phase : kProbePhases) {
    if (!phase.enabled(EngineSettings)) continue;
    if (Aborted()) return;
    if (phase.progress != nullptr) Progress(run, phase.progress);
    const Clock::time_point began = Clock::now();
    run.failedPhases |= phase.run(run);
    if (phase.logField < kScanPhaseCount) {
      run.line.phaseMs[phase.logField] = static_cast<uint16_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count());
    }
  }
}

// The results of a search that was not aborted: classification, device files, hub files.
void ResultsWrite(SearchRun& run) {
  HubAliveCountsAndModelTexts();
  if (DeviceCount > 0) SearchPhaseTable.deviceClassify();
  Progress(run, kProgressFiles);
  if (DeviceCount > 0) {
    SearchPhaseTable.alertListBuild();
    SearchPhaseTable.deviceListWrite();
    SearchPhaseTable.switchLinkNamesFill();
  }
  for (int i = 0; i < SwitchCount; ++i) {
    SwitchHistoryStore(i, run.startSeconds, run.start.month, run.logFolder);
  }
}

// A file of the search's data that could not be written means that the search did not store what
// it found: its report, its log line and its end notice say so, each as far as it is written after
// the failure.
void DataWritesNote(SearchRun& run) {
  if (DataWriteFailures() != run.writeFailuresAtStart) run.failedPhases |= kPhaseDataWrite;
  SearchFailedPhases = run.failedPhases;
}

// The end of every search, aborted or not, still under DataLock.
void SearchEnd(SearchRun& run) {
  DataWritesNote(run);
  SearchPhaseTable.scanReportAppend(run.startSeconds, run.mode, run.paths.report, run.alertSummary,
                                    run.mailSummary);
  DataWritesNote(run);
  run.line.durationMs = run.ElapsedMs();
  Progress(run, kResultSearchEnded);

  SearchCounts.registeredHubs = static_cast<uint32_t>(SwitchCount);
  SearchCounts.recognisedHubs = run.recognisedHubs;
  SearchCounts.devices = static_cast<uint32_t>(DeviceTableLiveCount());
  if (run.lineRecord > 0) {
    StampRecordA end{};
    StampNowA(&end);
    const uint32_t counts[5] = {SearchCounts.registeredHubs, SearchCounts.recognisedHubs,
                                SearchCounts.devices, SearchCounts.newlyWhiteListed,
                                SearchCounts.alertDevices};
    ScanLogEndFill(run.line, end, Aborted(), SearchCounts.newDevices, counts);
    if (!Aborted() && run.failedPhases != 0) run.line.ending = kScanLogPhaseFailed;
    ScanLogRewrite(run.paths.log, run.lineRecord, run.line);
    LastScanLogLine = {run.paths.log, run.lineRecord, run.line};
    DataWritesNote(run);
  }

  if (run.mailSummary != 0) {
    for (int i = 0; i < SwitchCount; ++i) {
      const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
      const bool alert = hub.healthAlerts != 0 || hub.trafficAlerts != 0;
      if (alert && (hub.mailOn & (kMonitorHealth | kMonitorTraffic)) != 0) {
        SearchMailTable.switchWarningMail(hub);
      }
    }
  }
  // The lists of the mails that Network_Scanner starts after the search are taken now, while the
  // tables are still this search's.
  PostSearchMailsBuild(PostSearchMailList);
}

}  // namespace

int Search_Thread(int mode) {
  EngineLogWrite(kLogStatus, kFunctionNumber, ResStringText(kSearchStartString), u"0001",
                 kFunctionName);
  std::unique_lock lock = DataLockTake();

  SearchRun run;
  run.mode = mode;
  run.startClock = Clock::now();
  SearchClockRead(&run.start);
  // Every time of a search counts seconds from 2000: a clock before that would wrap them.
  if (run.start.year < kStampBaseYear) {
    lock.unlock();
    SearchReplyPending = 0;
    EngineLogWrite(kLogFailure, kFunctionNumber,
                   std::u16string(ResStringText(kClockTooEarlyString)) +
                       FormatWindows(u" (%d)", static_cast<int>(run.start.year)),
                   u"0002", kFunctionName);
    return kSearchClockTooEarly;
  }
  run.startSeconds = StampToSecondsA(run.start.text, kStampBaseYear);
  run.writeFailuresAtStart = DataWriteFailures();
  run.logFolder = RegistryFolderRead(kValueApplicationLog);
  run.paths = ScanFilePathsFor(run.logFolder, run.start);

  run.line = ScanLogStartRecord(run.start, run.startSeconds, run.Manual());
  run.lineRecord = ScanLogAppend(run.paths.log, run.line);
  ScanNowWrite(run.logFolder, run.start);

  SearchTablesReset();
  AcceptanceReplyWait(run);

  if (SwitchCount > 0) {
    HubsRead(run);
    VirtualHubHarvestMerge(run.startSeconds);
    if (DeviceCount > 0) {
      DeviceSearchTimesSet(run.startSeconds);
      SearchPhaseTable.storedListMerge(run.startSeconds);
      if (DeviceCount > 0) SearchPhaseTable.vendorNamesFill();
    }
    HubAlertSummary(&run.alertSummary, &run.mailSummary);
    run.line.hubAlertSummary = run.alertSummary;
    ProbePhasesRun(run);
  }

  run.line.durationSeconds = static_cast<uint16_t>(run.ElapsedMs() / 1000);
  if (!Aborted()) ResultsWrite(run);
  SearchEnd(run);
  lock.unlock();

  DataWriteLogFlush();
  if (run.failedPhases != 0) {
    EngineLogWrite(kLogFailure, kFunctionNumber,
                   std::u16string(ResStringText(kPhasesFailedString)) +
                       SearchPhaseFailureNames(run.failedPhases),
                   u"0998", kFunctionName);
  }
  std::u16string endLine = std::u16string(ResStringText(kSearchEndString)) +
                           FormatWindows(u"(%04d, %04d, %04d, %04d (%04d - %04d) )",
                                         SearchCounts.registeredHubs, SearchCounts.recognisedHubs,
                                         SearchCounts.devices, SearchCounts.newlyWhiteListed,
                                         SearchCounts.newAlertDevices, SearchCounts.alertDevices);
  if (SearchSnmpSilentDevices > 0) {
    endLine += FormatWindows(u" %d devices gave no SNMP answer", SearchSnmpSilentDevices);
  }
  EngineLogWrite(kLogStatus, kFunctionNumber, endLine, u"0999", kFunctionName);
  return kSearchDone;
}

}  // namespace kestrin
