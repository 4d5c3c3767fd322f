#pragma once
// Which folder the manager's file dialogs open in: the folder of the path the caller gives when
// it exists (a file's own folder), else the folder of the last file opened, which starts as the
// user's Documents folder. Only a successful open moves that folder on; a save does not. A
// Documents folder that was never made, or a last folder since removed, opens the nearest folder
// above it that exists (the home folder, as a rule). GUI thread only.

#include <string>

namespace kestrin {

// The folder of the last file opened (UTF-8); empty until a dialog first needs it.
extern std::string LastDialogFolder;

// The folder a dialog opens in for `initialPath` (UTF-8, may be empty).
std::string FileDialogStartFolder(const std::string& initialPath);

// After a dialog: a chosen file of an open dialog makes its folder the last folder.
void FileDialogChosen(const std::string& chosenFile, bool save);

}  // namespace kestrin
