#pragma once
// The vendor of a MAC address, from the IEEE list of organisationally unique identifiers,
// "oui.txt", installed in the installation folder (InstallLocation). Its assignment lines read
//   XX-XX-XX   (hex)<TAB><TAB>Organisation name
// with upper-case hexadecimal digits; every other line is ignored.
//
// The list is several megabytes, and a search asks for thousands of vendors, so OuiLookup does
// not scan it per call: the first call builds an index of the assignment lines (prefix -> name)
// that every later call of the process uses, until the file's modification time, size or
// identity changes, when the index is built anew. The names are those a scan with
// OuiSearchText would find, converted from the list's UTF-8 to the records' code page 932.
//
// "oui.txt" is a link into the system's data by design, in a folder that any member of the group
// "kestrin" may change while the engine, which reads it, runs as root. So the folder is walked by
// the shared-path rule (platform/shared_path.h), the name is reached once without opening what it
// leads to, and only a regular file that every user may read (its owner, group and others, and
// every entry of its access control list, may read it and, behind a link, pass every folder all the
// way from the root: platform EveryUserMay), of at most
// kOuiListMaxBytes, is then opened and read, through the very file that was checked. A device, a
// FIFO or a socket there is refused (and reported) without ever being opened.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/path_arg.h"

namespace kestrin {

inline constexpr char kOuiFileName[] = "oui.txt";
// Where the installation takes the list from (Debian's ieee-data package).
inline constexpr char kSystemOuiListPath[] = "/usr/share/ieee-data/oui.txt";

// The largest list that is read: several times the size of the published one.
inline constexpr size_t kOuiListMaxBytes = 64u << 20;

// OuiSearchText's output: at most 511 bytes of name and a terminator.
inline constexpr size_t kOuiNameBytes = 512;

// OuiLookup's results.
enum OuiResult : int {
  kOuiDone = 0,        // out holds the vendor when the prefix is listed, else is left as it was
  kOuiCannotOpen = 1,  // "oui.txt" cannot be opened
  kOuiTooSmall = 2,    // the file holds 8 bytes or fewer
  kOuiCannotRead = 3,  // the file cannot be read or indexed
};

// Looks up the vendor of the first three bytes of mac (which holds at least three) in
// installFolder/oui.txt and copies it into out, cut to outBytes - 1 bytes without splitting a
// double-byte character, and terminated. -9 for a null mac or out, or an outBytes of 0.
// Safe to call from any thread. Each call walks the folder and reaches the name anew: for many
// lookups in a row, load the list once (OuiListLoad) and look up in it (OuiListFind).
int OuiLookup(const PathArg& installFolder, const uint8_t* mac, char* out, size_t outBytes);

struct OuiIndex;

// One version of the list, reached, checked and indexed once for the many lookups of one search.
// It answers from what was loaded, whatever becomes of the file meanwhile; the next load sees a
// changed file. Copies share the index, which is never changed.
struct OuiList {
  std::shared_ptr<const OuiIndex> index;  // null until a load succeeded
};

// Loads installFolder/oui.txt into list under the same rules and with the same codes as
// OuiLookup; on failure the list holds nothing.
int OuiListLoad(const PathArg& installFolder, OuiList& list);

// OuiLookup in a loaded list: the vendor of mac's first three bytes into out, cut and terminated
// as OuiLookup does, when the prefix is listed; else out is left as it was. Does nothing for a
// list that holds nothing, a null mac or out, or an outBytes of 0.
void OuiListFind(const OuiList& list, const uint8_t* mac, char* out, size_t outBytes);

// Finds the first occurrence of key (a terminated text) in text (textLength bytes), then the five
// bytes "(hex)" after it, skips the bytes of 0x20 or below that follow and copies the name up to
// CR, LF, the end of the text or 511 bytes into out, terminated. Returns out; out is the empty
// text when no "(hex)" follows, and the line's end ends the name even when it is empty. Returns
// null, with out untouched, when there is no key, no text, or the key is not found.
const char* OuiSearchText(const char* key, const char* text, size_t textLength,
                          char (&out)[kOuiNameBytes]);

}  // namespace kestrin
