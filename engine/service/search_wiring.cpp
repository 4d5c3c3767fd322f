#include "engine/service/search_wiring.h"

#include "engine/report/notify_mail.h"
#include "engine/report/scan_report.h"
#include "engine/search/monitor_mails.h"
#include "engine/search/search_mails.h"
#include "engine/search/search_phases.h"

namespace kestrin {

// The search report and the mails live in engine/report, which engine/search may not name; every
// other phase is named in SearchPhaseDefaults() (engine/search/search_phases.cpp).
void SearchWiringInstall() {
  SearchPhaseTable = SearchPhaseDefaults();
  SearchPhaseTable.scanReportAppend = ScanReportAppend;

  SearchMailTable = SearchMailDefaults();
  SearchMailTable.switchWarningMail = [](const SwitchEntry& hub) { SwitchWarningMail(hub); };
  SearchMailTable.newAlertMail = [](std::string_view hubList) { NewAlertMail(hubList); };
  SearchMailTable.switchDownMail = [](std::string_view hubList) { SwitchDownMail(hubList); };
  SearchMailTable.deviceResourceMail = [](const DeviceEntry& device) {
    DeviceResourceMail(device);
  };

  MonitorMailTable.serverStateMail = [](std::string_view hostText, std::string_view mailSettings,
                                        std::span<const std::string> serviceLines) {
    ServerStateMail(hostText, mailSettings, serviceLines);
  };
  MonitorMailTable.remoteResourceMail = [](std::string_view mailSettings,
                                           const DeviceEntry& device) {
    RemoteResourceMail(mailSettings, device);
  };
}

}  // namespace kestrin
