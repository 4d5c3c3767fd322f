#pragma once
// The user's folders as the desktop names them (XDG base and user directories).

#include <string>

namespace kestrin::platform {

std::string HomeFolder();
std::string XdgConfigHome();  // $XDG_CONFIG_HOME, else ~/.config
std::string XdgDataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::string XdgStateHome();   // $XDG_STATE_HOME, else ~/.local/state
// A user directory of user-dirs.dirs ("DOCUMENTS", "DESKTOP", ...), else ~/<fallback>.
std::string XdgUserDir(const std::string& name, const std::string& fallback);

}  // namespace kestrin::platform
