#include "manager/manager_folders.h"

#include "common/poll_marker.h"
#include "common/registry_folders.h"
#include "common/security.h"
#include "common/stored_data.h"
#include "platform/codepage.h"

namespace kestrin {

bool ManagerFoldersRead(ManagerFolders& folders) {
  folders = ManagerFolders{};
  RegistryFolders registry;
  const bool complete = RegistryFoldersRead(registry);
  folders.settings = {registry.install, registry.project, registry.applicationLog};
  if (!complete) return false;
  const auto inside = [](const std::u16string& folder, const char* name) {
    return folder + u"/" + platform::Utf8ToUtf16(name);
  };
  folders.help = inside(registry.install, kHelpFolderName);
  folders.base = inside(registry.project, kGroupDataFolder);
  folders.devs = inside(registry.project, kDeviceDataFolder);
  folders.wins = inside(registry.project, kWinsFolderName);
  folders.outs = inside(registry.project, kOutsFolderName);
  folders.dele = inside(registry.project, kDeleFolderName);
  folders.node = inside(registry.project, kNodeFolderName);
  folders.temp = platform::Utf8ToUtf16(PollMarkerFolderPath());
  return true;
}

int ManagerFoldersCreate(const ManagerFolders& folders) {
  int result = 0;
  // The configured folders first, as the engine makes them: on a machine where the engine has not
  // run yet the settings files would have nowhere to go. Each is made in its own right, since the
  // folders above them (a user's ~/.local, say) are the user's own and are not shared.
  for (const std::u16string* folder :
       {&folders.settings.install, &folders.settings.applicationLog, &folders.settings.project,
        &folders.devs, &folders.base, &folders.wins, &folders.outs, &folders.dele, &folders.node}) {
    uint32_t error = 0;
    result = FolderCreate(PathArg(*folder), kFolderCreateLevels, &error);
  }
  return result;
}

}  // namespace kestrin
