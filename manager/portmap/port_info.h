#pragma once
// The information text of the port selected in the port map and the list of the devices the hub
// learned on it, built from the hub's interface list, traffic file and forwarding file and the
// names of its linked-device file (common/switch_port_files.h, common/link_record.h).
//
// The text has fourteen labelled lines (name, type, MTU, speed, the two states, the number of
// linked devices, six counters and a line of discard and error counts). The counters show either
// the totals the hub last reported or their growth at the last poll. Counter lines whose traffic
// alert fired at the last poll are marked; the view underlines them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/link_record.h"

namespace kestrin {

// Which counters the text shows (the port map's counter mode); the manager starts with the
// totals and keeps the choice until it ends, across openings of the port map.
inline constexpr uint32_t kCounterDifferences = 0;  // the counters' growth at the last poll
inline constexpr uint32_t kCounterTotals = 1;       // the totals of the interface list

// The text before any port was selected.
inline constexpr char16_t kPortTextEmpty[] =
    u"\n  InterfaceName:\n      MediaType:\n        MtuSize:\n     MediaSpeed:\n"
    u"   AdminsStatus:\n     OperStatus:\n\n   ConnectCount:\n       InOctets:\n"
    u"      OutOctets:\n    InUcastPkts:\n   InNUcastPkts:\n   OutUcastPkts:\n"
    u"  OutNUcastPkts:\n      CheckPkts:\n";

// The text of a port the interface list has no line for.
inline constexpr char16_t kPortTextUnknown[] =
    u"\n  InterfaceName:---\n      MediaType:---\n        MtuSize:---\n     MediaSpeed:---\n"
    u"   AdminsStatus:---\n     OperStatus:---\n\r\n   ConnectCount:---\n       InOctets:---\n"
    u"      OutOctets:---\n    InUcastPkts:---\n   InNUcastPkts:---\n   OutUcastPkts:---\n"
    u"  OutNUcastPkts:---\n      CheckPkts:---\n";

// The value of a state line that the hub did not give (the interface list holds 0 for it), and
// of an administrative state that a SET left open.
inline constexpr char16_t kPortStatusUnknown[] = u"Unknown";

// The most rows of the linked-device list that can be highlighted as new.
inline constexpr size_t kPortDeviceRowsMarked = 4096;

// The columns of the linked-device list.
enum PortDeviceColumn {
  kPortDeviceAddress,
  kPortDeviceMac,
  kPortDeviceDnsName,
  kPortDeviceNetbiosName,
  kPortDeviceOsText,
  kPortDeviceVendor,
  kPortDeviceWorkgroup,
  kPortDeviceColumns,
};

// What a name column shows when the linked-device file has no name for the device.
inline constexpr char16_t kNoLinkedName[] = u"-----";

struct PortDeviceRow {
  std::u16string texts[kPortDeviceColumns];
  bool isNew = false;  // not yet in the stored device list (only within kPortDeviceRowsMarked)
};

// The counter lines to mark: their traffic alert fired at the last poll.
struct PortAlertMarks {
  bool inOctets = false;
  bool outOctets = false;
  bool checkPkts = false;  // discards or errors, either direction
  bool any() const { return inOctets || outOctets || checkPkts; }
};

struct PortInfo {
  std::u16string text;
  PortAlertMarks marks;
  std::vector<PortDeviceRow> rows;
  bool shown = false;  // the interface list had the port's line
};

// What the text needs of the open hub.
struct PortInfoHub {
  std::u16string devsFolder;  // where the hub's files lie
  uint32_t key = 0;           // the hub's IPv4 address in host order, naming its files
  // The linked-device file as read when the port map opened; empty when it is not in use.
  std::span<const LinkRecord> linkImage;
};

// The text, marks and linked devices of the port on line `line` of the hub's interface list (its
// record of the traffic file too; the port tables name each entry's line, PortLineOf).
// Missing or short files give what the rest of the files hold: no interface list gives the "---"
// text and no rows; no traffic file gives zero differences and no marks; no forwarding file no
// rows.
PortInfo ShowPortInfo(const PortInfoHub& hub, uint32_t line, uint32_t counterMode);

// The same from the files' contents: the interface list (none when it could not be read), the
// traffic file and the forwarding file (empty when missing), the linked-device image.
struct PortInfoFiles {
  std::optional<std::span<const uint8_t>> interfaceList;
  std::span<const uint8_t> traffic;
  std::span<const uint8_t> forwarding;
  std::span<const LinkRecord> linkImage;
};
PortInfo PortInfoOf(const PortInfoFiles& files, uint32_t line, uint32_t counterMode);

// The parts of the text to underline, in UTF-16 characters: the InOctets and OutOctets lines
// without their line feeds, and from the start of the CheckPkts line to the end of the text but
// its last character.
struct TextRange {
  int start = 0;
  int length = 0;
};
std::vector<TextRange> PortAlertRanges(std::u16string_view text, const PortAlertMarks& marks);

// "%d" of a negative speed, "%d kb/s" below 1,000,000 bit/s, else "%d Mb/s" (truncated).
std::u16string MediaSpeedText(int64_t speed);

}  // namespace kestrin
