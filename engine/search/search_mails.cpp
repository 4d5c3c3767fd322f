#include "engine/search/search_mails.h"

#include <algorithm>

#include "common/control_record.h"
#include "common/text_field.h"
#include "engine/core/search_counters.h"
#include "engine/core/settings.h"
#include "engine/core/switch_table.h"
#include "engine/report/notify_mail.h"

namespace kestrin {

SearchMails SearchMailDefaults() {
  SearchMails mails{};
  mails.switchWarningMail = [](const SwitchEntry& hub) { SwitchWarningMail(hub); };
  mails.newAlertMail = [](const NewAlertMailFacts& facts, pid_t* mailer) {
    return NewAlertMail(facts, mailer);
  };
  mails.switchDownMail = [](std::string_view hubList) { SwitchDownMail(hubList); };
  mails.deviceResourceMail = [](const DeviceEntry& device) { DeviceResourceMail(device); };
  return mails;
}

SearchMails SearchMailTable = SearchMailDefaults();
PostSearchMails PostSearchMailList;

namespace {

void ListAppend(std::string& list, const SwitchEntry& hub) {
  if (!list.empty()) list += ", ";
  list += FieldText(hub.addressText);
}

}  // namespace

void PostSearchMailsBuild(PostSearchMails& mails) {
  mails = PostSearchMails{};
  const ControlRecord& settings = EngineSettings;

  // The hubs on which new alert devices were seen, in ascending switch numbers.
  mails.newAlertNotice = settings.notifyNewAlerts != kOptionOff;
  if (SearchCounts.newAlertDevices != 0 && mails.newAlertNotice) {
    std::vector<uint32_t> numbers;
    for (uint32_t number : NewAlertSwitchList) {
      if (number == 0) break;
      numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    for (uint32_t number : numbers) {
      for (int i = 0; i < SwitchCount; ++i) {
        const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
        if (hub.switchNumber == number) {
          mails.newAlertHubs.push_back({number, std::string(FieldText(hub.addressText))});
        }
      }
    }
    if (!mails.newAlertHubs.empty()) mails.newAlertDevices = SearchCounts.newAlertDevices;
  }

  // The hubs that did not answer (a virtual hub is always recognised).
  if (settings.notifyUnreachableSwitches != kOptionOff) {
    for (int i = 0; i < SwitchCount; ++i) {
      const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
      if (hub.recognised == 0) ListAppend(mails.downHubs, hub);
    }
  }

  // The devices whose host resources passed a threshold.
  if (DeviceCount > 0 && settings.snmpScan == kOptionOn && settings.snmpResourceScan == kOptionOn &&
      settings.warningNotice == kOptionOn) {
    for (int d = 0; d < DeviceCount; ++d) {
      const DeviceEntry& device = DeviceTable[static_cast<size_t>(d)];
      if (device.addressNet != 0 && (device.flags & kDeviceExcluded) == 0 &&
          device.hostAlertBits != 0) {
        mails.resourceDevices.push_back(device);
      }
    }
  }
}

std::string NewAlertHubList(const std::vector<NewAlertHub>& hubs) {
  std::string list;
  for (const NewAlertHub& hub : hubs) {
    if (!list.empty()) list += ", ";
    list += hub.addressText;
  }
  return list;
}

void PostSearchMailsSend(const PostSearchMails& mails) {
  if (!mails.downHubs.empty()) SearchMailTable.switchDownMail(mails.downHubs);
  for (const DeviceEntry& device : mails.resourceDevices) {
    SearchMailTable.deviceResourceMail(device);
  }
}

}  // namespace kestrin
