#pragma once
// How a hub's state file "ABCD/%05d.swh" in the data folder is read (the engine's search writes
// it, see engine/search/switch_history.h): the SwitchEntry state record (bytes 0..223), then the
// text "$1,$" + model + "$2,$" + vendor name, without a terminator.
//
// The folder is writable by the whole group, so the bytes are outside input: a reader looks at no
// more than the first kSwitchHistoryReadBytes, every text scan stays inside them and ends at the
// first NUL, and each text is cut at its first CR or LF and to kSwitchHistoryTextMax bytes
// without splitting a double-byte character.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/path_arg.h"
#include "common/switch_entry.h"

namespace kestrin {

// The marks in front of the two texts.
inline constexpr char kSwitchModelMark[] = "$1,$";
inline constexpr char kSwitchVendorMark[] = "$2,$";
// The text the engine writes for a model or vendor name the hub has none of.
inline constexpr char kSwitchHistoryNoText[] = "--------";

// What a reader takes of the file, and the longest text it keeps.
inline constexpr uint32_t kSwitchHistoryReadBytes = 1024;
inline constexpr size_t kSwitchHistoryTextMax = 511;

struct SwitchHistoryState {
  SwitchEntry head{};  // bytes 0..223 as read (zero where the file is shorter), the rest zero
  std::string model;   // Shift_JIS; empty without "$1,$"
  std::string vendor;  // Shift_JIS; empty without "$2,$"
};

// Splits the first bytes of a state file (only the first kSwitchHistoryReadBytes are looked at).
// False when they name no hub (the switch number, u16 at 82, is 0): such a file is to be ignored.
bool SwitchHistoryParse(std::span<const uint8_t> bytes, SwitchHistoryState& out);

// Reads and splits the state file at `path`. 0, 1 when the file names no hub, or the read's
// negative code (-46 when there is none); only a regular file is read.
int SwitchHistoryRead(const PathArg& path, SwitchHistoryState& out, uint32_t* errOut);

}  // namespace kestrin
