#pragma once
// The completion marker of a hub poll request ("A1"): the manager names a file in the "markers"
// folder of the run folder, the engine writes the single byte "1" there once it has handled the
// request, and the manager deletes the file when it has seen it.
//
// The path arrives in a message that any member of the shared group can send, so the engine
// writes only a plain file directly inside that folder: the name holds only letters, digits,
// '.', '_' and '-' (and is neither "." nor ".."), the folder itself is no symbolic link, and the
// file is replaced whole through a new file and a rename, so that whatever stood at the name (a
// link, a hard link to another file, a pipe) is never opened or followed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

inline constexpr char kPollMarkerFolderName[] = "markers";

// The most entries the markers folder holds after a write: a marker that no manager deletes (a
// flood of requests, each with its own name) never fills the folder or the disk. When it is full,
// the oldest entries go first.
inline constexpr size_t kPollMarkerCapacity = 64;

// "<run folder>/markers".
std::string PollMarkerFolderPath();

// Creates the markers folder under the shared creation policy when it is missing. Returns 0
// (also when it exists) or the Windows error.
uint32_t PollMarkerFolderEnsure();

// The marker's file name when `path` (code page 932, as the request carries it) names a file
// directly inside the markers folder with an allowed name; "" otherwise.
std::string PollMarkerName(std::string_view path);

// Writes "1" as the whole marker file at `path`. The folder is made again when it is missing, and
// kept within kPollMarkerCapacity entries. Returns 0, kErrorInvalidName (123) for a path that
// PollMarkerName refuses (nothing is written), or the Windows error of the write.
uint32_t PollMarkerWrite(std::string_view path);

}  // namespace kestrin
