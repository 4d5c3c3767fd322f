#pragma once
// The disk-health report that a client computer's tool sends to the engine as one UDP datagram:
// host data, the drive list, each drive's S.M.A.R.T. values and the drives' usage.
//
// The datagram comes from any host of the network, so every length in it is outside input: the
// parts' lengths are summed in 64 bits and must add up to the datagram's size, every text is read
// within its part, and every name that becomes a path is checked here, before anything is stored:
// the MAC text that names the host's folder must be six pairs of upper-case hexadecimal digits
// joined by "-", and a drive name keeps only characters that cannot lead out of its folder.
//
// Layout (little-endian):
//
//   offset  width    meaning
//   0       char[17] the client's MAC text, "%02X-%02X-%02X-%02X-%02X-%02X"
//   17      51       not read
//   68      u32      total length; equals the datagram's size
//   72      u32[7]   lengths of parts 1..7 (parts 1..5 never 0)
//   100     4        not read
//   104     ...      parts 1..7, one after the other: total = 104 + the seven lengths
//
//   part 1  drive sections: the first at the part's start, each further one 42 bytes after the
//           start of a line "Boundary=----QMT-QX" (at most 10). Each section: line 1 the drive
//           usage list, line 2 (section 1 only) two host texts A and B joined by "[--]", line 3
//           the drive status line, and from line 4 a raw S.M.A.R.T. block whose used 2,664 bytes
//           begin 20 bytes after line 4's start
//   part 2  host fields F0..F16 separated by ","
//   part 3  host fields G0..G3 separated by ","
//   part 4  two texts H0 and H1, split at the first ":"
//   part 5  drive names, each followed by "/////"; name k belongs to section k+1
//   part 6  a list stored unchanged
//   part 7  a text stored unchanged

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

inline constexpr uint16_t kClientReportPort = 22601;
// A datagram is taken only when it is longer than the smallest and no longer than the largest.
inline constexpr size_t kClientReportSmallest = 512;
inline constexpr size_t kClientReportLargest = 40960;

inline constexpr size_t kClientReportMacChars = 17;
inline constexpr size_t kClientReportTotalOffset = 68;
inline constexpr size_t kClientReportLengthsOffset = 72;
inline constexpr size_t kClientReportParts = 7;
inline constexpr size_t kClientReportHeaderBytes = 104;

// The thread's exit codes.
enum ClientReportCode : int {
  kClientReportStored = 0,
  kClientReportTotalWrong = 1,    // the parts do not add up to the total, or it to the size
  kClientReportPartEmpty = 2,     // one of parts 1..5 is empty
  kClientReportMacMalformed = 3,  // the MAC text is not six upper-case hex pairs with "-"
  kClientReportHostTextsBad = 4,  // section 1's line 2 lacks "[--]" between two texts (stored)
  kClientReportPartOneShort = 5,  // part 1 ends too soon after its line 2 (nothing stored)
};

// The raw S.M.A.R.T. block of a drive: its used part, and the places read in it.
inline constexpr size_t kSmartBlockSkip = 20;  // from line 4's start to the used part
inline constexpr size_t kSmartBlockBytes = 2664;
inline constexpr size_t kSmartAttributeTable = 0x600;
inline constexpr size_t kSmartThresholdTable = 0x768;
inline constexpr size_t kSmartEntryBytes = 12;
inline constexpr size_t kSmartFlagOffset = 0x8EC;
inline constexpr size_t kSmartCountOffset = 0x99C;
inline constexpr size_t kSmartTemperatureOffset = 0x9B4;
inline constexpr size_t kSmartInterfaceOffset = 0xA08;
// The attribute table ends where the threshold table begins.
inline constexpr uint32_t kSmartAttributesMax =
    (kSmartThresholdTable - kSmartAttributeTable) / kSmartEntryBytes;
static_assert(kSmartAttributesMax == 30);
static_assert(kSmartThresholdTable + kSmartAttributesMax * kSmartEntryBytes <= kSmartBlockBytes);
static_assert(kSmartInterfaceOffset + 4 <= kSmartBlockBytes);

inline constexpr size_t kClientReportSectionsMax = 10;
// A section that starts less than this many bytes before the end of part 1 is dropped, and so is
// every later one.
inline constexpr size_t kClientReportSectionTail = 1000;
inline constexpr char kClientReportBoundary[] = "Boundary=----QMT-QX";
inline constexpr size_t kClientReportBoundarySkip = 42;
// Part 1's lines 1 and 2 are looked for within its first bytes, and enough must follow line 2.
inline constexpr size_t kClientReportHeadBytes = 1024;
inline constexpr size_t kClientReportAfterLineTwo = 64;
inline constexpr char kClientReportHostSeparator[] = "[--]";
inline constexpr char kClientReportNameEnd[] = "/////";
// A drive name becomes a folder name of at most this many bytes.
inline constexpr size_t kDriveNameBytes = 63;
// The status line's first characters are the date of the values.
inline constexpr size_t kSmartDateChars = 19;
// The state text is this field (from 0) of the tab-separated status line.
inline constexpr size_t kSmartStateField = 24;

// Host fields as stored, each cut to one byte less than its width.
inline constexpr size_t kHostFieldsF = 17;
inline constexpr std::array<size_t, kHostFieldsF> kHostFieldWidthsF = {
    48, 24, 32, 12, 0, 48, 8, 8, 8, 16, 16, 496, 72, 72, 64, 96, 100};  // F4 is not stored
inline constexpr size_t kHostFieldsG = 3;                               // G3 is not stored
inline constexpr std::array<size_t, kHostFieldsG> kHostFieldWidthsG = {48, 48, 16};
inline constexpr size_t kHostTextWidthA = 128;
inline constexpr size_t kHostTextWidthB = 96;

// One drive section of part 1 that holds everything a drive's files need.
struct ClientDriveSection {
  std::string_view usageLine;   // line 1
  std::string_view statusLine;  // line 3
  std::span<const uint8_t, kSmartBlockBytes> smartBlock;
};

// One drive name of part 5, and the section it belongs to.
struct ClientDrive {
  std::string name;     // Shift_JIS, cleaned and cut; empty when nothing usable was left
  bool usable = false;  // a name that may become a folder
  // The section of the same number, when there is one with a drive's data in it.
  std::optional<ClientDriveSection> section;
};

// A datagram taken apart. The views point into the datagram, which must outlive this.
struct ClientReport {
  std::string macText;
  std::array<std::string, kHostFieldsF> f;
  std::array<std::string, kHostFieldsG> g;
  std::string hostA;
  std::string hostB;
  std::string_view h0;
  std::string_view h1;
  std::vector<ClientDrive> drives;       // in part 5's order
  std::span<const uint8_t> printerList;  // part 6
  std::span<const uint8_t> extraInfo;    // part 7
};

// The little-endian u32 at `offset` of a report's bytes; the caller has checked that it lies
// inside them.
inline uint32_t ReportU32(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// Whether a datagram of `size` bytes (its real size, also when the buffer holds only its start)
// is to be taken: longer than kClientReportSmallest, no longer than kClientReportLargest, and equal
// to its total-length field.
bool ClientReportSizeAcceptable(std::span<const uint8_t> buffer, size_t size);

// Checks the whole datagram and takes it apart into `out`. Returns kClientReportStored,
// kClientReportHostTextsBad (everything else is usable), or the code of the first fault found, in
// this order: 2, 1, 3, 5; `out` is then not to be stored.
int ClientReportParse(std::span<const uint8_t> datagram, ClientReport& out);

// Whether `mac` is six pairs of upper-case hexadecimal digits with "-" between them.
bool ClientMacTextValid(std::string_view mac);

// A drive name as a folder may carry it: '/', '\', NUL and the control characters dropped (a
// Shift_JIS pair is kept whole, even when its second byte is a '\'), cut to kDriveNameBytes
// without splitting a pair.
std::string DriveNameClean(std::string_view raw);

// Whether a cleaned name may become a folder: not empty, not "." and not "..".
bool DriveNameUsable(std::string_view name);

}  // namespace kestrin
