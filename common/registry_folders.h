#pragma once
// The installation's three folders as both programs read them, so that the engine and the manager
// always settle on the same folders: InstallLocation, ProjectLocation and ApplicationLog come from
// the configuration's primary section; when any of the three is empty there, all three are read
// again from the fallback section, so that a half-filled section is never mixed with the other.

#include <string>
#include <string_view>

namespace kestrin {

struct RegistryFolders {
  std::u16string install;         // InstallLocation: programs and settings files
  std::u16string project;         // ProjectLocation: groups, hubs, devices, alert list
  std::u16string applicationLog;  // ApplicationLog: search logs and reports, the engine log

  // The folder of one of the three value names; "" for any other name.
  const std::u16string& Value(std::string_view valueName) const;
};

// Reads the three folders (UTF-16, trailing "/" removed except from "/" itself). Returns true when
// all three are set; whatever was found is filled in either way.
bool RegistryFoldersRead(RegistryFolders& folders);

}  // namespace kestrin
