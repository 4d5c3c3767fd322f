#include "engine/service/search_wiring.h"

#include "engine/search/monitor_mails.h"
#include "engine/search/search_mails.h"
#include "engine/search/search_phases.h"

namespace kestrin {

// A part of engine/report plugs in here once it is built, for example:
//   SearchPhaseTable.scanReportAppend = ScanReportAppend;
//   SearchMailTable.newAlertMail = NewAlertMail;
// Every other phase is named in SearchPhaseDefaults() (engine/search/search_phases.cpp).
void SearchWiringInstall() {
  SearchPhaseTable = SearchPhaseDefaults();
  SearchMailTable = SearchMailDefaults();
  MonitorMailTable = MonitorMailDefaults();
}

}  // namespace kestrin
