#pragma once
// The manager's folders, found once at start: the three folders of the configuration (by the rule
// both programs share, common/registry_folders.h) and the folders derived from them.

#include <cstdint>
#include <string>

#include "common/environment_load.h"

namespace kestrin {

// Folders of the manager inside the data folder, beside the engine's (common/stored_data.h).
inline constexpr char kWinsFolderName[] = "Wins";
inline constexpr char kOutsFolderName[] = "Outs";
inline constexpr char kDeleFolderName[] = "Dele";
inline constexpr char kNodeFolderName[] = "Node";
// The optional local help: a folder of HTML pages in the installation folder.
inline constexpr char kHelpFolderName[] = "help";

// Paths as UTF-16, without a trailing "/".
struct ManagerFolders {
  SettingsFolders settings;  // install, project, applicationLog
  std::u16string help;
  std::u16string base;  // the groups' folders
  std::u16string devs;  // per-device and per-hub files
  std::u16string wins;
  std::u16string outs;
  std::u16string dele;
  std::u16string node;
  std::u16string temp;  // the run folder's markers folder, where the engine writes poll markers
};

// Reads the three folders and derives the others. False when any of the three is empty (then
// only what was read is set).
bool ManagerFoldersRead(ManagerFolders& folders);

// Creates the installation and log folders, then Devs, Base, Wins, Outs, Dele and Node, when
// missing (failures are not fatal). Returns the
// result of the last creation (0, or its negative code).
int ManagerFoldersCreate(const ManagerFolders& folders);

}  // namespace kestrin
