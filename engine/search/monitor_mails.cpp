#include "engine/search/monitor_mails.h"

namespace kestrin {
namespace {

// Until the mail part is installed, a monitor sends no mail.
void ServerStateMailNotBuilt(std::string_view, std::string_view, std::span<const std::string>) {}
void RemoteResourceMailNotBuilt(std::string_view, const DeviceEntry&) {}

}  // namespace

MonitorMails MonitorMailDefaults() { return {ServerStateMailNotBuilt, RemoteResourceMailNotBuilt}; }

MonitorMails MonitorMailTable = MonitorMailDefaults();

}  // namespace kestrin
