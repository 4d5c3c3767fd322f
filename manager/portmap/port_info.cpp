#include "manager/portmap/port_info.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/engine_files.h"
#include "common/number_text.h"
#include "common/settings_files.h"
#include "common/switch_port_files.h"
#include "common/text_field.h"
#include "common/win_format.h"
#include "manager/portmap/if_type_names.h"
#include "manager/views/file_bytes.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

// Bounds of what is read of the hub's files: the interface list has at most 256 lines the port
// map uses, each read up to 8,192 bytes; the forwarding file one record per learned device.
constexpr uint32_t kInterfaceListMaxBytes = 256 * kInterfaceLineMaxBytes;
constexpr uint32_t kForwardingMaxBytes = 65536 * sizeof(ForwardingEntry);
constexpr size_t kInterfaceLinesUsed = 256;

// The fields of an interface line the text shows.
enum InterfaceField {
  kFieldIfIndex = 1,
  kFieldAdmin = 2,
  kFieldOper = 3,
  kFieldType = 4,
  kFieldMtu = 5,
  kFieldSpeed = 6,
  kFieldName = 7,
  kFieldOutErrors = 18,
};

// The longest port name shown, in characters.
constexpr size_t kPortNameMaxChars = 127;

std::u16string HubFilePath(const PortInfoHub& hub, const char* suffix) {
  return SettingsFilePath(PathArg(hub.devsFolder), SwitchFileName(hub.key, suffix));
}

// A field's number: its digits up to maxDigits, the text up to its NUL or the field's end.
int64_t FieldNumber(std::string_view field, int maxDigits) {
  const std::string text(field.substr(0, static_cast<size_t>(maxDigits) + 1));
  return ParseDecimal64A(text.c_str(), maxDigits);
}

std::u16string FieldDecimal(std::string_view field, int maxDigits) {
  return FormatWindows(u"%d", static_cast<int32_t>(FieldNumber(field, maxDigits)));
}

// A state the hub's agent did not give (the engine writes 0, a line may lack the field) is
// unknown: "testing" is a state of its own.
const char16_t* StatusText(std::string_view field, const char16_t* one, const char16_t* two) {
  if (field.size() == 1 && field[0] == '1') return one;
  if (field.size() == 1 && field[0] == '2') return two;
  if (FieldNumber(field, 10) <= 0) return kPortStatusUnknown;
  return u"testing";
}

// The six counters and the error line, totals or differences.
struct PortCounters {
  uint64_t inOctets = 0, inUcast = 0, inNUcast = 0;
  uint64_t outOctets = 0, outUcast = 0, outNUcast = 0;
  uint32_t inDiscards = 0, inErrors = 0, inUnknown = 0, outDiscards = 0, outErrors = 0;
};

PortCounters TotalsOf(const std::vector<std::string_view>& fields) {
  auto u64 = [&](int i) { return static_cast<uint64_t>(FieldNumber(fields[i], 20)); };
  auto u32 = [&](int i) { return static_cast<uint32_t>(FieldNumber(fields[i], 10)); };
  PortCounters c;
  c.inOctets = u64(8), c.inUcast = u64(9), c.inNUcast = u64(10);
  c.inDiscards = u32(11), c.inErrors = u32(12), c.inUnknown = u32(13);
  c.outOctets = u64(14), c.outUcast = u64(15), c.outNUcast = u64(16);
  c.outDiscards = u32(17), c.outErrors = u32(18);
  return c;
}

PortCounters DifferencesOf(const CounterBlock& d) {
  PortCounters c;
  c.inOctets = d.inOctets, c.inUcast = d.inUcastPkts, c.inNUcast = d.inNUcastPkts;
  c.inDiscards = d.inDiscards, c.inErrors = d.inErrors, c.inUnknown = d.inUnknownProtos;
  c.outOctets = d.outOctets, c.outUcast = d.outUcastPkts, c.outNUcast = d.outNUcastPkts;
  c.outDiscards = d.outDiscards, c.outErrors = d.outErrors;
  return c;
}

std::u16string Counter(uint64_t value) { return FormatThousands64W(value, 1); }

std::u16string LinkedName(const char* field, size_t size) {
  const std::string_view text(field, ::strnlen(field, size));
  return text.empty() ? std::u16string(kNoLinkedName) : platform::Cp932ToUtf16(text);
}

const LinkRecord* LinkedRecordOf(std::span<const LinkRecord> image, const uint8_t* mac) {
  for (const LinkRecord& record : image) {
    if (record.mac[0] == 0 && record.mac[1] == 0 && record.mac[2] == 0) return nullptr;
    if (std::memcmp(record.mac, mac, 6) == 0) return &record;
  }
  return nullptr;
}

PortDeviceRow PortDeviceRowOf(const ForwardingEntry& entry, std::span<const LinkRecord> image) {
  PortDeviceRow row;
  // A device whose address the hub's tables did not give has none, as in the device lists.
  const uint32_t a = entry.addressHost;
  if (a != 0) {
    row.texts[kPortDeviceAddress] =
        FormatWindows(u"%d.%d.%d.%d", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  }
  const uint8_t* m = entry.mac;
  row.texts[kPortDeviceMac] =
      FormatWindows(u"%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
  for (int c = kPortDeviceDnsName; c < kPortDeviceColumns; ++c) row.texts[c] = kNoLinkedName;
  const LinkRecord* link = LinkedRecordOf(image, entry.mac);
  if (link == nullptr) return row;
  row.isNew = link->notStored != 0;
  row.texts[kPortDeviceDnsName] = LinkedName(link->dnsName, sizeof link->dnsName);
  row.texts[kPortDeviceNetbiosName] = LinkedName(link->netbiosName, sizeof link->netbiosName);
  row.texts[kPortDeviceOsText] = LinkedName(link->osText, sizeof link->osText);
  row.texts[kPortDeviceVendor] = LinkedName(link->vendorName, sizeof link->vendorName);
  row.texts[kPortDeviceWorkgroup] = LinkedName(link->workgroup, sizeof link->workgroup);
  return row;
}

// The rows of the devices whose forwarding entry names the port among its ports. A port whose
// index is the free mark names no device: free places hold that mark.
std::vector<PortDeviceRow> PortDeviceRows(std::span<const uint8_t> forwarding, uint16_t ifIndex,
                                          std::span<const LinkRecord> linkImage) {
  std::vector<PortDeviceRow> rows;
  if (ifIndex == kFreePort) return rows;
  for (size_t at = 0; at + sizeof(ForwardingEntry) <= forwarding.size();
       at += sizeof(ForwardingEntry)) {
    ForwardingEntry entry;
    std::memcpy(&entry, forwarding.data() + at, sizeof entry);
    const bool onPort = std::any_of(std::begin(entry.portIfIndex), std::end(entry.portIfIndex),
                                    [&](uint16_t port) { return port == ifIndex; });
    if (!onPort) continue;
    rows.push_back(PortDeviceRowOf(entry, linkImage));
    if (rows.size() > kPortDeviceRowsMarked) rows.back().isNew = false;
  }
  return rows;
}

}  // namespace

std::u16string MediaSpeedText(int64_t speed) {
  // A port's speed counts bits a second: "kb/s" and "Mb/s", never bytes.
  if (speed < 0) return FormatWindows(u"%d", static_cast<int32_t>(speed));
  if (speed < 1000000) return FormatWindows(u"%d kb/s", static_cast<int32_t>(speed / 1000));
  return FormatWindows(u"%d Mb/s", static_cast<int32_t>(speed / 1000000));
}

PortInfo ShowPortInfo(const PortInfoHub& hub, uint32_t line, uint32_t counterMode) {
  std::vector<uint8_t> list;
  std::vector<uint8_t> traffic;
  std::vector<uint8_t> forwarding;
  PortInfoFiles files;
  files.linkImage = hub.linkImage;
  if (ViewFileRead(HubFilePath(hub, kSwitchInterfaceSuffix), kInterfaceListMaxBytes, list) == 0) {
    files.interfaceList = list;
    ViewFileRead(HubFilePath(hub, kSwitchTrafficSuffix), kTrafficFileBytes, traffic);
    ViewFileRead(HubFilePath(hub, kSwitchForwardingSuffix), kForwardingMaxBytes, forwarding);
    files.traffic = traffic;
    files.forwarding = forwarding;
  }
  return PortInfoOf(files, line, counterMode);
}

PortInfo PortInfoOf(const PortInfoFiles& files, uint32_t line, uint32_t counterMode) {
  PortInfo info;
  const bool listRead = files.interfaceList.has_value();
  std::vector<std::string_view> fields;
  if (listRead) {
    const std::string_view contents(reinterpret_cast<const char*>(files.interfaceList->data()),
                                    files.interfaceList->size());
    const auto lines = InterfaceListLines(contents, kInterfaceLinesUsed);
    if (line < lines.size()) {
      fields = InterfaceLineFields(lines[line]);
      fields.resize(std::max<size_t>(fields.size(), kFieldOutErrors + 1));
    }
  }
  const bool found = !fields.empty();
  PortCounters counters = found ? TotalsOf(fields) : PortCounters{};

  if (listRead) {
    // The traffic file: the differences and the alerts of the last poll, record `line`.
    TrafficPortRecord traffic{};
    const size_t at = static_cast<size_t>(line) * sizeof(TrafficPortRecord);
    if (line < kTrafficRecordCount && at + sizeof traffic <= files.traffic.size()) {
      std::memcpy(&traffic, files.traffic.data() + at, sizeof traffic);
    }
    if (counterMode == kCounterDifferences) counters = DifferencesOf(traffic.delta);
    const uint16_t both = traffic.receiveAlerts | traffic.sendAlerts;
    info.marks.inOctets = (traffic.receiveAlerts & kPortAlertOctets) != 0;
    info.marks.outOctets = (traffic.sendAlerts & kPortAlertOctets) != 0;
    info.marks.checkPkts = (both & (kPortAlertDiscards | kPortAlertErrors)) != 0;
  }
  if (!found) {
    info.text = kPortTextUnknown;
    return info;
  }

  const auto ifIndex = static_cast<uint16_t>(FieldNumber(fields[kFieldIfIndex], 5));
  info.rows = PortDeviceRows(files.forwarding, ifIndex, files.linkImage);
  std::u16string name = platform::Cp932ToUtf16(fields[kFieldName]);
  if (name.size() > kPortNameMaxChars) name.resize(kPortNameMaxChars);
  // A speed is written unsigned; only a text that is negative itself is shown as a number.
  const int64_t speed = FieldNumber(fields[kFieldSpeed], 12);
  const std::u16string check =
      FormatWindows(u"(%u,%u,%u)(%u,%u)", counters.inDiscards, counters.inErrors,
                    counters.inUnknown, counters.outDiscards, counters.outErrors);
  // The arguments refer to their texts, which must live until the text is formatted.
  const std::u16string type =
      IfTypeText(static_cast<uint32_t>(FieldNumber(fields[kFieldType], 10)));
  const std::u16string mtu = FieldDecimal(fields[kFieldMtu], 6);
  const std::u16string speedText = MediaSpeedText(speed);
  const std::u16string counterTexts[] = {Counter(counters.inOctets), Counter(counters.outOctets),
                                         Counter(counters.inUcast),  Counter(counters.inNUcast),
                                         Counter(counters.outUcast), Counter(counters.outNUcast)};
  const FormatArg args[] = {
      name,
      type,
      mtu,
      speedText,
      StatusText(fields[kFieldAdmin], u"Enable", u"Disable"),
      StatusText(fields[kFieldOper], u"up", u"down"),
      static_cast<int32_t>(info.rows.size()),
      counterTexts[0],
      counterTexts[1],
      counterTexts[2],
      counterTexts[3],
      counterTexts[4],
      counterTexts[5],
      check,
  };
  info.text = FormatWindowsV(
      u"\n  InterfaceName:%s\n      MediaType:%s\n        MtuSize:%s\n     MediaSpeed:%s\n"
      u"   AdminsStatus:%s\n     OperStatus:%s\n\n   ConnectCount:%3d\n       InOctets:%17s\n"
      u"      OutOctets:%17s\n    InUcastPkts:%17s\n   InNUcastPkts:%17s\n   OutUcastPkts:%17s\n"
      u"  OutNUcastPkts:%17s\n      CheckPkts:%17s\n",
      args);
  info.shown = true;
  return info;
}

std::vector<TextRange> PortAlertRanges(std::u16string_view text, const PortAlertMarks& marks) {
  // The InOctets line follows the 9th line feed, OutOctets the 10th, CheckPkts the 15th.
  auto lineStart = [&](int feeds) -> size_t {
    size_t at = 0;
    for (int i = 0; i < feeds; ++i) {
      at = text.find(u'\n', at);
      if (at == std::u16string_view::npos) return text.size();
      ++at;
    }
    return at;
  };
  auto lineRange = [&](int feeds) {
    const size_t start = lineStart(feeds);
    const size_t end = std::min(text.find(u'\n', start), text.size());
    return TextRange{static_cast<int>(start), static_cast<int>(end - start)};
  };
  std::vector<TextRange> ranges;
  if (marks.inOctets) ranges.push_back(lineRange(9));
  if (marks.outOctets) ranges.push_back(lineRange(10));
  if (marks.checkPkts) {
    const size_t start = lineStart(15);
    const size_t end = text.empty() ? 0 : text.size() - 1;
    ranges.push_back({static_cast<int>(start), static_cast<int>(end > start ? end - start : 0)});
  }
  return ranges;
}

}  // namespace kestrin
