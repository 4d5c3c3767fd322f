#include "engine/search/search_mails.h"

namespace kestrin {
namespace {

// Until the mail part is built, a search sends no mail.
void SwitchWarningMailNotBuilt(const SwitchEntry&) {}
void NewAlertMailNotBuilt(std::string_view) {}
void SwitchDownMailNotBuilt(std::string_view) {}
void DeviceResourceMailNotBuilt(const DeviceEntry&) {}

}  // namespace

SearchMails SearchMailDefaults() {
  return {SwitchWarningMailNotBuilt, NewAlertMailNotBuilt, SwitchDownMailNotBuilt,
          DeviceResourceMailNotBuilt};
}

SearchMails SearchMailTable = SearchMailDefaults();

}  // namespace kestrin
