#pragma once
// The engine's folders, found once at start and kept for the whole run.
//
// InstallLocation and ProjectLocation come from the configuration as both programs read it
// (common/registry_folders.h: when any of the three folder values is empty in the primary
// section, all three come from the fallback section). The others derive from them:
// Tmp beside the installation folder, ABCD, Base, Devs and Smart inside the project folder, and
// Run, the folder of the engine's named objects.

#include <string>
#include <string_view>

namespace kestrin {

// The temporary folder's name; the folders inside ProjectLocation are named in
// common/stored_data.h.
inline constexpr char16_t kTmpFolderName[] = u"Tmp";

// Paths as UTF-16, without a trailing "/".
struct EngineFolders {
  std::u16string install;
  std::u16string project;
  std::u16string tmp;
  std::u16string run;
  std::u16string abcd;
  std::u16string base;
  std::u16string devs;
  std::u16string smart;
};

// The engine's folders; filled by Holdvane_Init and read-only once the workers run.
extern EngineFolders Folders;

// One of the three folder values, read by the rule of common/registry_folders.h. Empty when the
// section it comes from leaves it empty.
std::u16string RegistryFolderRead(std::string_view valueName);

// Reads InstallLocation and ProjectLocation by the rule of common/registry_folders.h and derives
// the other paths. False when either is empty. The engine runs without ApplicationLog (it then
// keeps no log), so that value alone may be empty.
bool EngineFoldersRead(EngineFolders& folders);

// The Tmp folder of an installation folder: everything up to and including its last "/", then
// "Tmp" (/opt/kestrin/Install gives /opt/kestrin/Tmp).
std::u16string TmpFolderOf(std::u16string_view install);

}  // namespace kestrin
