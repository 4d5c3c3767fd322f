#include "engine/search/monitor_mails.h"

#include "engine/report/notify_mail.h"

namespace kestrin {

MonitorMails MonitorMailDefaults() {
  MonitorMails mails{};
  mails.serverStateMail = [](std::string_view hostText, std::string_view mailSettings,
                             std::span<const std::string> serviceLines) {
    ServerStateMail(hostText, mailSettings, serviceLines);
  };
  mails.remoteResourceMail = [](std::string_view mailSettings, const DeviceEntry& device) {
    RemoteResourceMail(mailSettings, device);
  };
  return mails;
}

MonitorMails MonitorMailTable = MonitorMailDefaults();

}  // namespace kestrin
