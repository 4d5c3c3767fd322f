#pragma once
// The run folder: where the programs' named objects live (the receive sockets of the mailslots
// and the lock files of the named mutexes), so that both programs find each other's by name.
//
// $KESTRIN_RUN_DIR when set; else /run/kestrin for root, and for any user when that folder exists
// (the engine service's folder, made at boot, which members of the group "kestrin" may enter);
// else $XDG_RUNTIME_DIR/kestrin; else $XDG_STATE_HOME/kestrin/run. A $KESTRIN_RUN_DIR that is no
// absolute path names no folder at all: the objects are then made and looked for nowhere, rather
// than in a folder the one who set it did not choose.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin::platform {

inline constexpr char kRunFolderEnvVar[] = "KESTRIN_RUN_DIR";
inline constexpr char kSystemRunFolder[] = "/run/kestrin";

// The run folder's path; creates nothing. Empty when $KESTRIN_RUN_DIR is no absolute path.
std::string RunFolderPath();

// The value of $KESTRIN_RUN_DIR when it is set but no absolute path (a start refuses it); empty
// when it is unset, empty or absolute.
std::string RunFolderRefusedSetting();

// Creates the run folder, with any missing levels, under the creation policy when it does not
// exist yet. Returns 0 or the Windows error (5 when the path exists but is no folder, 123 when
// $KESTRIN_RUN_DIR is no absolute path).
uint32_t RunFolderEnsure();

// The path of the named object `name` in the run folder, or "" when the name is no plain file
// name (empty, ".", "..", or holding '/' or a NUL) or there is no run folder.
std::string RunObjectPath(std::string_view name);

}  // namespace kestrin::platform
