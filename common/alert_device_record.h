#pragma once
// AlertDeviceRecord: one alert device of "alert_dev.List" (kAlertDeviceFileName, data folder),
// the plain concatenation of variable-length records. The file is rewritten whole, and deleted
// when no record remains. Written by the engine's search and white-list application and by the
// manager when it makes devices regular; read by both.
//
// A record is a 296-byte head, the first 296 bytes of a DeviceListRecord with bytes 0..7 filled
// (alertLength = 296 + the text's length, alertFoundBy, firstStoredNow = new to both lists,
// alertSizeWord), followed by one line of text without a terminator:
//   "$1,$<DNS name>$2,$<OS text>$3,$<NetBIOS name>$4,$<workgroup>$5,$<vendor>$6,$<user text>
//    $7,$<SNMP system description>#----#\r\n"                                 (one line)
// in which an empty text is written "--------". A reader finds each slot at a marker of "$", a
// digit 1..7 and ",": the slot's text starts four bytes after the "$" and runs to the next marker,
// CR or LF. So the last slot, read as it stands, ends in the record's end mark "#----#".
//
// The texts come from outside (DNS and NetBIOS names, SNMP descriptions), so the writer replaces
// what would break a line or start a slot: CR and LF become blanks, and the "$" of a "$1,".."$7,"
// inside a text becomes "?".

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/device_list_record.h"

namespace kestrin {

inline constexpr uint32_t kAlertHeadBytes = 296;
// The text of one record that a reader looks at, and the bytes it keeps per slot.
inline constexpr size_t kAlertTextReadMax = 1120;
inline constexpr size_t kAlertSlotMax = 127;
// Files shorter than this hold no record worth reading.
inline constexpr uint32_t kAlertListMinBytes = 304;
// The most bytes of the file that either program reads whole: far above the list of any real site
// (it keeps the alert devices of every search until they are made regular or white-listed), while
// a file someone filled without limit cannot exhaust memory. A longer list is left alone.
inline constexpr uint32_t kAlertListMaxBytes = 64u << 20;

inline constexpr std::string_view kAlertEmptySlot = "--------";
inline constexpr std::string_view kAlertEndMark = "#----#";

// The seven slots in the order of their markers $1..$7.
enum AlertSlot : int {
  kSlotDnsName,
  kSlotOsText,
  kSlotNetbiosName,
  kSlotWorkgroup,
  kSlotVendor,
  kSlotUserText,
  kSlotSystemDescription,
  kAlertSlotCount,
};

// The longest record a writer makes (AlertRecordAppend): the head, each slot's marker "$n,$" with
// a text of kAlertSlotMax bytes, the end mark and CR LF; 1,221 bytes.
inline constexpr uint32_t kAlertRecordMaxBytes =
    kAlertHeadBytes + kAlertSlotCount * (4 + kAlertSlotMax) + kAlertEndMark.size() + 2;
static_assert(kAlertRecordMaxBytes == 1221);
using AlertSlots = std::array<std::string, kAlertSlotCount>;

// One record as read or to be written: the head in a zeroed 340-byte record, and the texts.
struct AlertRecord {
  DeviceListRecord head;
  AlertSlots slots;
};

// The slots of a record's text as a reader finds them: the text up to its first CR or LF (and
// at most kAlertTextReadMax bytes) split at the markers; a slot without a marker stays empty.
// With `normalise` each slot is made what the writer was given: the end mark at the end of the
// line's last slot is taken off, a slot ends at a NUL, kAlertEmptySlot becomes empty, and every
// slot is cut to kAlertSlotMax bytes without splitting a double-byte character. Read, then written,
// then read again, normalised slots come back unchanged.
AlertSlots AlertTextParse(std::string_view text, bool normalise);

// The record's text for these slots, with the end mark and CR LF.
std::string AlertTextBuild(const AlertSlots& slots);

// Appends a record (the head with its length set, then the text) to `out`. False, with nothing
// appended, when the record would not fit its 16-bit length.
bool AlertRecordAppend(const DeviceListRecord& head, const AlertSlots& slots, std::string& out);

// What AlertListParse makes of the record that the bytes end inside of: its length runs past
// the end, or only its head is there.
enum class AlertListTail : int {
  // Dropped. The engine rewrites the file from what it read, and a record it cannot read whole
  // must not come back with a text cut short.
  kDropCut,
  // Read with the text that is there, and the walk ends with it. The manager's lists show every
  // device whose head they find: an alert device stays in sight in a file cut short.
  kKeepCut,
};

// Walks the bytes of a whole file, record by record, while a whole head lies inside it. A length
// below the head's ends the walk at that record, unread (it could never move on); one that runs
// past the end of the file ends it too, with the record dropped or kept as `tail` says. The
// records before it are kept. Slots are read normalised, or as the text stands with `normalise`
// false (AlertTextParse).
std::vector<AlertRecord> AlertListParse(std::span<const uint8_t> file, bool normalise = true,
                                        AlertListTail tail = AlertListTail::kDropCut);

// How far the bytes of a list are whole records, walked by their lengths as AlertListParse walks
// them. The writers write whole records only, each at most kAlertRecordMaxBytes long, its text
// holding one line end (CR LF) as its last two bytes, so what follows them is one of two things:
//   - a cut tail: fewer bytes than a head, or a last record that runs past the end and whose text,
//     as far as it is there, holds no line end (a write cut short, or bytes someone appended): the
//     whole records before it can be kept as they are;
//   - damage: a length below a head's or above the longest record, a record whose text does not
//     hold its line end as its last two bytes, or one that runs past the end although its text
//     ended before (a damaged length inside the list, which hides the records after it): nothing
//     from there on can be read for sure.
struct AlertListExtent {
  size_t wholeBytes = 0;  // the bytes of the whole records, from the start
  size_t records = 0;     // how many whole records they hold
  bool damaged = false;   // the walk ends before the end at a record no writer made
  bool Whole(size_t fileBytes) const { return wholeBytes == fileBytes; }
};
AlertListExtent AlertListMeasure(std::span<const uint8_t> file);

// Whether a list of `bytes` bytes is at its bound: the longest record a writer makes no longer
// fits below kAlertListMaxBytes.
inline bool AlertListAtBound(uint64_t bytes) {
  return bytes + kAlertRecordMaxBytes > kAlertListMaxBytes;
}

}  // namespace kestrin
