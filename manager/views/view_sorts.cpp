#include "manager/views/view_sorts.h"

#include <algorithm>
#include <utility>

#include "common/text_field.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

template <class T>
int Compare(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

uint8_t Folded(unsigned char byte, bool foldCase) {
  return foldCase && byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 0x20) : byte;
}

uint64_t MacKey(const uint8_t (&mac)[8]) {
  uint64_t key = 0;
  for (uint8_t byte : mac) key = key << 8 | byte;
  return key;
}

uint32_t AddressKey(const uint8_t (&address)[4]) {
  return static_cast<uint32_t>(address[0]) << 24 | static_cast<uint32_t>(address[1]) << 16 |
         static_cast<uint32_t>(address[2]) << 8 | address[3];
}

// Sorts rows by a three-way comparison of their keys (0 for equal), keeping equal rows in order.
// The rows are large (texts and whole records), so their order is found on indices and each row
// is then moved once.
template <class Row, class Compare>
void StableSort(std::vector<Row>& rows, bool descending, const Compare& compare) {
  std::vector<uint32_t> order(rows.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int result = compare(rows[a], rows[b]);
    return descending ? result > 0 : result < 0;
  });
  std::vector<Row> sorted;
  sorted.reserve(rows.size());
  for (uint32_t index : order) sorted.push_back(std::move(rows[index]));
  rows = std::move(sorted);
}

uint8_t DirectionOf(const uint8_t (&directions)[16], uint8_t column) {
  return column < 16 ? directions[column] : 0;
}

}  // namespace

int SortTextCompare(std::string_view a, std::string_view b, bool foldCase) {
  const size_t common = std::min(a.size(), b.size());
  bool secondHalf = false;  // the byte at i is the trail byte of a double-byte character
  for (size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    // Up to here both texts are equal, so a lead byte leads in both.
    const bool fold = foldCase && !secondHalf;
    const uint8_t fx = Folded(x, fold);
    const uint8_t fy = Folded(y, fold);
    if (fx != fy) return fx < fy ? -1 : 1;
    secondHalf = !secondHalf && platform::IsSjisLeadByte(x);
  }
  return Compare(a.size(), b.size());
}

SortOrder SwitchSortOrder(const ViewStateBlock& view, const ControlRecord& record) {
  return {view.switchSortColumn,
          DirectionOf(view.switchColumnDirections, view.switchSortColumn) != 0,
          record.nameCompare != '0', record.listDate != '0'};
}

SortOrder AlertSortOrder(const ViewStateBlock& view, const ControlRecord& record) {
  return {view.alertSortColumn, DirectionOf(view.alertColumnDirections, view.alertSortColumn) != 0,
          record.nameCompare != '0', record.listDate != '0'};
}

SortOrder LinkedSortOrder(const ViewStateBlock& view, const ControlRecord& record) {
  return {view.linkedSortColumn,
          DirectionOf(view.linkedColumnDirections, view.linkedSortColumn) != 0,
          record.nameCompare != '0', record.listDate != '0'};
}

void SortSwitchStatusTable(SwitchStatusTable& table, const SortOrder& order) {
  auto key = [&order](const SwitchEntry& a, const SwitchEntry& b) {
    switch (order.column) {
      case 2:
        return Compare(AddressKey(a.address), AddressKey(b.address));
      case 6:
        return Compare(a.interfaces, b.interfaces);
      case 7:
        return Compare(a.newDevices, b.newDevices);
      case 8:
        return order.byUpdateDate ? Compare(a.lastUpdated, b.lastUpdated)
                                  : Compare(a.firstDetected, b.firstDetected);
      default:
        return SortTextCompare(FieldText(a.name), FieldText(b.name), order.foldCase);
    }
  };
  StableSort<SwitchStatusRow>(
      table.rows, order.descending, [&](const SwitchStatusRow& a, const SwitchStatusRow& b) {
        const int byKey = key(a.entry, b.entry);
        return byKey != 0 ? byKey : Compare(a.entry.switchNumber, b.entry.switchNumber);
      });
}

void SortAlertTable(AlertTable& table, const SortOrder& order) {
  if (order.column > 6) return;
  auto key = [&order](const AlertTableRow& a, const AlertTableRow& b) {
    switch (order.column) {
      case 0:
        return Compare(a.head.addressHost, b.head.addressHost);
      case 1:
        return Compare(a.head.registeredAt, b.head.registeredAt);
      case 2:
        return SortTextCompare(a.slots[kSlotOsText], b.slots[kSlotOsText], order.foldCase);
      case 3:
        return Compare(MacKey(a.head.mac), MacKey(b.head.mac));
      case 4:
        return Compare(a.head.seenCount, b.head.seenCount);
      case 5:
        return Compare(a.head.firstSeen, b.head.firstSeen);
      default:
        return Compare(a.head.lastAlive, b.head.lastAlive);
    }
  };
  StableSort(table.rows, order.descending, [&](const AlertTableRow& a, const AlertTableRow& b) {
    const int byKey = key(a, b);
    if (byKey != 0 || order.column == 3) return byKey;
    return order.column == 1 ? Compare(a.head.addressHost, b.head.addressHost)
                             : Compare(a.head.registeredAt, b.head.registeredAt);
  });
}

namespace {

// Ties by scan id, but for the MAC, which has none.
template <class Key>
void SortLinkedBy(LinkedDeviceView& view, const SortOrder& order, const Key& key) {
  StableSort<LinkedDeviceRow>(view.rows, order.descending,
                              [&](const LinkedDeviceRow& a, const LinkedDeviceRow& b) {
                                const int byKey = key(a, b);
                                if (byKey != 0 || order.column == 5) return byKey;
                                return Compare(a.scanId, b.scanId);
                              });
}

}  // namespace

void SortLinkedDeviceView(LinkedDeviceView& view, const SortOrder& order) {
  auto text = [&order](LinkedText which) {
    return [&order, which](const LinkedDeviceRow& a, const LinkedDeviceRow& b) {
      return SortTextCompare(a.texts[which], b.texts[which], order.foldCase);
    };
  };
  switch (order.column) {
    case 1:
      SortLinkedBy(view, order, [](const LinkedDeviceRow& a, const LinkedDeviceRow& b) {
        return Compare(a.addressHost, b.addressHost);
      });
      break;
    case 2:
      SortLinkedBy(view, order, text(kTextOs));
      break;
    case 3:
      SortLinkedBy(view, order, text(kTextDnsName));
      break;
    case 5:
      SortLinkedBy(view, order, [](const LinkedDeviceRow& a, const LinkedDeviceRow& b) {
        return Compare(MacKey(a.mac), MacKey(b.mac));
      });
      break;
    case 7:
      SortLinkedBy(view, order, text(kTextNetbiosName));
      break;
    case 8:
      SortLinkedBy(view, order, text(kTextDomain));
      break;
    case 9:
      SortLinkedBy(view, order, [](const LinkedDeviceRow& a, const LinkedDeviceRow& b) {
        return Compare(a.shownDate, b.shownDate);
      });
      break;
    default:
      break;
  }
}

}  // namespace kestrin
