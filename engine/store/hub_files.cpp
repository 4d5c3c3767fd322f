#include "engine/store/hub_files.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "common/engine_files.h"
#include "common/link_record.h"
#include "common/registry.h"
#include "common/stored_data.h"
#include "common/switch_port_files.h"
#include "engine/core/folders.h"
#include "engine/store/stored_files.h"

namespace kestrin {
namespace {

std::u16string FiveDigits(unsigned number) {
  char text[8];
  std::snprintf(text, sizeof text, "%05u", number);
  return std::u16string(text, text + std::string_view(text).size());
}

}  // namespace

std::string NewDeviceViewFileName(unsigned switchNumber) {
  char name[32];
  std::snprintf(name, sizeof name, "newdev_view.%05u.list", switchNumber);
  return name;
}

std::u16string GroupFolderPath(uint16_t groupId) {
  if (Folders.base.empty()) return {};
  return Folders.base + u"/" + FiveDigits(groupId);
}

std::u16string HubFolderPath(uint16_t groupId, uint16_t switchNumber) {
  if (Folders.base.empty()) return {};
  return GroupFolderPath(groupId) + u"/" + FiveDigits(switchNumber);
}

void HubKeyFilesDelete(uint32_t key) {
  std::vector<std::string> devs;
  for (const char* suffix : {kSwitchLayoutSuffix, kSwitchForwardingSuffix, kSwitchLinkSuffix,
                             kSwitchInterfaceSuffix, kSwitchOctetsSuffix, kSwitchTrafficSuffix}) {
    devs.push_back(SwitchFileName(key, suffix));
  }
  NamesDeleteIn(Folders.devs, devs);

  std::vector<std::string> histories;
  for (int month = 1; month <= 12; ++month) {
    histories.push_back(SwitchMonthFileName(key, kSwitchInterfaceSuffix, month));
    histories.push_back(SwitchTrafficHistoryName(key, month));
  }
  NamesDeleteIn(RegistryFolderRead(kValueApplicationLog), histories);
}

void HubNumberFilesDelete(uint16_t switchNumber) {
  const std::string view[] = {NewDeviceViewFileName(switchNumber)};
  NamesDeleteIn(Folders.project, view);
  const std::string state[] = {SwitchHistoryFileName(switchNumber)};
  NamesDeleteIn(Folders.abcd, state);
}

}  // namespace kestrin
