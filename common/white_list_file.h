#pragma once
// The site's white list: a text file at the path that "white.list" holds
// (common/white_list_path.h), listing the devices allowed on the network. The administrator
// writes it with any editor; the engine turns its text into Shift_JIS from the encoding its bytes
// show (engine/store/white_list_load.h) before the lines below are read.
//
// The list counts only when the file holds more than kWhiteListMinBytes bytes. Lines end with CR,
// LF or CR LF; text after the last line end is not read. A line is a list of fields separated by
// ","; each field starts with a kind digit and its value follows at once:
//   "1"  a MAC address as 12 hexadecimal digits: the value's first 12 characters, upper-cased,
//        must equal the device's MAC as "%02X%02X%02X%02X%02X%02X";
//   "2"  an IPv4 address text, equal to the device's address text (a device without an address
//        matches no such field);
//   "3"  an administrator name, given to the device when a field before it on the line matched;
//        it is cut to kWhiteListAdminBytes bytes without splitting a double-byte character;
//   any other field is ignored.
// A line matches a device when one of its "1" or "2" fields does; the first matching line counts.
// A line none of whose fields could ever match (a MAC written with separators, an address with
// leading zeros, a kind digit missing) is used by no device.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrin {

inline constexpr size_t kWhiteListMinBytes = 11;
// The largest white-list file read; a larger one is not used.
inline constexpr uint32_t kWhiteListMaxBytes = 16u << 20;
inline constexpr size_t kWhiteListAdminBytes = 38;

// The device as the white list sees it.
struct WhiteListDevice {
  uint8_t mac[6];
  bool hasAddress;               // the device holds an IPv4 address
  std::string_view addressText;  // "%d.%d.%d.%d"
};

// What a line says about a device.
struct WhiteListLineResult {
  bool matched = false;
  bool hasAdministrator = false;
  std::string administrator;  // cut to kWhiteListAdminBytes
};

// The complete lines of the file's text, without their line ends; empty lines are left out.
std::vector<std::string_view> WhiteListLines(std::string_view text);

WhiteListLineResult WhiteListLineMatch(std::string_view line, const WhiteListDevice& device);

// What a device must show to match the line: the MACs of its "1" fields (StoredMacKey of the
// six bytes their first 12 hexadecimal digits give; a field of other characters names no MAC)
// and the values of its "2" fields, in the line's order.
struct WhiteListLineKeys {
  std::vector<uint64_t> macs;
  std::vector<std::string_view> addresses;
};
WhiteListLineKeys WhiteListKeysOf(std::string_view line);

// The lines of a white list by the MACs and addresses they name, so that the first line matching a
// device is found without trying every line on it: a list of thousands of lines and a table or a
// list of tens of thousands of devices would else take the product of the two.
class WhiteListIndex {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  explicit WhiteListIndex(const std::vector<std::string_view>& lines);

  // The first line (its number from 0) that matches the device, or kNone: the line that
  // WhiteListLineMatch, tried on each line in order, would find first.
  size_t FirstMatch(const WhiteListDevice& device) const;

 private:
  std::unordered_map<uint64_t, size_t> byMac_;              // each MAC's first line
  std::unordered_map<std::string_view, size_t> byAddress_;  // each address's first line
};

// Whether some device could match the line: it has a "1" field whose first 12 characters are
// hexadecimal digits, or a "2" field that is an address as devices show theirs ("%d.%d.%d.%d").
bool WhiteListLineUsable(std::string_view line);

// Why a registered white-list file is not used: it cannot be looked at or read (missing, out of
// the reader's sight, no regular file), or it is larger than kWhiteListMaxBytes. code 0: nothing
// is wrong (a list is in use, none is registered, or the file is too short to count).
struct WhiteListFault {
  std::string path;    // the registered path
  int code = 0;        // the query's or read's negative code; kLibBadArgument when too large
  uint32_t error = 0;  // its Windows error
  int err = 0;         // the errno behind it, 0 when none
};

// The white-list text of an installation: "white.list" in `installFolder` names the file, which
// is used when it is a regular file of more than kWhiteListMinBytes - 1 and at most
// kWhiteListMaxBytes bytes. Empty when no white list is in use; `fault`, when given, says why a
// registered file is not.
std::string WhiteListTextRead(const std::u16string& installFolder, WhiteListFault* fault = nullptr);

}  // namespace kestrin
