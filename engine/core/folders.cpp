#include "engine/core/folders.h"

#include "common/registry_folders.h"
#include "common/stored_data.h"
#include "platform/codepage.h"
#include "platform/run_folder.h"

namespace kestrin {

EngineFolders Folders;

std::u16string RegistryFolderRead(std::string_view valueName) {
  RegistryFolders folders;
  RegistryFoldersRead(folders);
  return folders.Value(valueName);
}

bool EngineFoldersRead(EngineFolders& folders) {
  folders = EngineFolders{};
  RegistryFolders registry;
  RegistryFoldersRead(registry);
  folders.install = registry.install;
  folders.project = registry.project;
  if (folders.install.empty() || folders.project.empty()) return false;
  folders.tmp = TmpFolderOf(folders.install);
  folders.run = platform::Utf8ToUtf16(platform::RunFolderPath());
  const auto inProject = [&](const char* name) {
    return folders.project + u"/" + platform::Utf8ToUtf16(name);
  };
  folders.abcd = inProject(kSwitchStateFolder);
  folders.base = inProject(kGroupDataFolder);
  folders.devs = inProject(kDeviceDataFolder);
  folders.smart = inProject(kClientReportFolder);
  return true;
}

std::u16string TmpFolderOf(std::u16string_view install) {
  const size_t slash = install.find_last_of(u'/');
  if (slash == std::u16string_view::npos) return kTmpFolderName;
  return std::u16string(install.substr(0, slash + 1)) + kTmpFolderName;
}

}  // namespace kestrin
