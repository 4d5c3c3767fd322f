// The orders of the view tables: each column's key and tie-break, both directions, the case rule
// of names, and equal rows keeping their order.

#include "manager/views/view_sorts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kestrin {
namespace {

SwitchStatusRow Hub(const char* name, uint8_t lastOctet, uint16_t number, uint16_t ports = 0) {
  SwitchStatusRow row;
  std::strcpy(row.entry.name, name);
  row.entry.address[0] = 10;
  row.entry.address[3] = lastOctet;
  row.entry.switchNumber = number;
  row.entry.interfaces = ports;
  return row;
}

std::vector<std::string> Names(const SwitchStatusTable& table) {
  std::vector<std::string> names;
  for (const SwitchStatusRow& row : table.rows) names.emplace_back(row.entry.name);
  return names;
}

using Names_ = std::vector<std::string>;

TEST(ViewSortsTest, SwitchListByAddressIsNumeric) {
  SwitchStatusTable table;
  table.rows = {Hub("ten", 10, 1), Hub("two", 2, 2), Hub("hundred", 100, 3)};
  SortSwitchStatusTable(table, {.column = 2});
  EXPECT_EQ(Names(table), (Names_{"two", "ten", "hundred"}));
  SortSwitchStatusTable(table, {.column = 2, .descending = true});
  EXPECT_EQ(Names(table), (Names_{"hundred", "ten", "two"}));
}

TEST(ViewSortsTest, SwitchListColumnsAndTheirTieBreak) {
  SwitchStatusTable table;
  table.rows = {Hub("b", 1, 30, 8), Hub("a", 2, 20, 24), Hub("c", 3, 10, 8)};
  table.rows[0].entry.firstDetected = 5;
  table.rows[1].entry.firstDetected = 4;
  table.rows[2].entry.firstDetected = 6;
  table.rows[0].entry.lastUpdated = 9;
  table.rows[1].entry.lastUpdated = 7;
  table.rows[2].entry.lastUpdated = 8;
  table.rows[0].entry.newDevices = 3;
  table.rows[1].entry.newDevices = 1;
  table.rows[2].entry.newDevices = 2;
  const struct Case {
    SortOrder order;
    Names_ names;
  } cases[] = {
      // Ports: equal counts fall back to the switch number.
      {{.column = 6}, {"c", "b", "a"}},
      {{.column = 6, .descending = true}, {"a", "b", "c"}},
      {{.column = 7}, {"a", "c", "b"}},
      {{.column = 8}, {"a", "b", "c"}},
      {{.column = 8, .byUpdateDate = true}, {"a", "c", "b"}},
      {{.column = 1}, {"a", "b", "c"}},
      {{.column = 5, .descending = true}, {"c", "b", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order.column);
    SortSwitchStatusTable(table, c.order);
    EXPECT_EQ(Names(table), c.names);
  }
}

TEST(ViewSortsTest, NamesWithAndWithoutCase) {
  SwitchStatusTable table;
  // "abC" and "ABd" differ in their third letter; "Edge" and "edge" only in case.
  table.rows = {Hub("edge", 1, 4), Hub("ABd", 2, 2), Hub("Edge", 3, 3), Hub("abC", 4, 1)};
  SortSwitchStatusTable(table, {.column = 1, .foldCase = false});
  EXPECT_EQ(Names(table), (Names_{"ABd", "Edge", "abC", "edge"}));
  SortSwitchStatusTable(table, {.column = 1, .foldCase = true});
  // Equal names fall back to the switch number: Edge (3) before edge (4).
  EXPECT_EQ(Names(table), (Names_{"abC", "ABd", "Edge", "edge"}));
}

TEST(ViewSortsTest, TheSecondByteOfADoubleByteCharacterIsNeverFolded) {
  // 0x83 0x61 and 0x83 0x41 are two katakana; folding their second bytes would make them equal.
  EXPECT_NE(SortTextCompare("\x83\x61", "\x83\x41", true), 0);
  EXPECT_EQ(SortTextCompare("ab", "AB", true), 0);
  EXPECT_LT(SortTextCompare("ab", "abc", false), 0);
  EXPECT_LT(SortTextCompare("A", "a", false), 0);
  EXPECT_GT(SortTextCompare("\xE0\x40", "z", false), 0);  // unsigned bytes
}

AlertTableRow Alert(uint32_t address, uint32_t scanId, uint64_t mac, const std::string& os) {
  AlertTableRow row{};
  row.head.addressHost = address;
  row.head.registeredAt = scanId;
  for (int i = 0; i < 8; ++i) row.head.mac[i] = static_cast<uint8_t>(mac >> (56 - 8 * i));
  row.slots[kSlotOsText] = os;
  return row;
}

std::vector<uint32_t> Addresses(const AlertTable& table) {
  std::vector<uint32_t> addresses;
  for (const AlertTableRow& row : table.rows) addresses.push_back(row.head.addressHost);
  return addresses;
}

TEST(ViewSortsTest, AlertListKeys) {
  AlertTable table;
  table.rows = {Alert(4, 20, 0x0001000000000000, "Linux"),
                Alert(2, 10, 0x0000FF0000000000, "linux"), Alert(3, 20, 0x0002000000000000, "AIX"),
                Alert(1, 10, 0x0000FF0000000000, "AIX")};
  const struct Case {
    SortOrder order;
    std::vector<uint32_t> addresses;
  } cases[] = {
      {{.column = 0}, {1, 2, 3, 4}},
      // Scan id, then the address.
      {{.column = 1}, {1, 2, 3, 4}},
      {{.column = 1, .descending = true}, {4, 3, 2, 1}},
      // OS text, then the scan id; the MAC as a number, equal MACs keep their order.
      {{.column = 2, .foldCase = true}, {1, 3, 2, 4}},
      {{.column = 3}, {1, 2, 4, 3}},
      {{.column = 3, .descending = true}, {3, 4, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << int(c.order.column) << (c.order.descending ? " desc" : ""));
    SortAlertTable(table, c.order);
    EXPECT_EQ(Addresses(table), c.addresses);
  }
}

TEST(ViewSortsTest, EqualRowsKeepTheirFileOrder) {
  // 1,000 rows with ten distinct update counts and equal scan ids: within each count the rows
  // stay in the order they came in.
  AlertTable table;
  for (uint32_t i = 0; i < 1000; ++i) {
    AlertTableRow row{};
    row.head.addressHost = i;
    row.head.seenCount = (i * 7) % 10;
    table.rows.push_back(row);
  }
  SortAlertTable(table, {.column = 4});
  for (size_t i = 1; i < table.rows.size(); ++i) {
    const auto& a = table.rows[i - 1].head;
    const auto& b = table.rows[i].head;
    ASSERT_TRUE(a.seenCount < b.seenCount ||
                (a.seenCount == b.seenCount && a.addressHost < b.addressHost));
  }
  SortAlertTable(table, {.column = 4, .descending = true});
  for (size_t i = 1; i < table.rows.size(); ++i) {
    const auto& a = table.rows[i - 1].head;
    const auto& b = table.rows[i].head;
    ASSERT_TRUE(a.seenCount > b.seenCount ||
                (a.seenCount == b.seenCount && a.addressHost < b.addressHost));
  }
}

TEST(ViewSortsTest, LinkedDevicesColumnsWithoutAKeyKeepTheOrder) {
  LinkedDeviceView view;
  for (uint32_t address : {3u, 1u, 2u}) {
    LinkedDeviceRow row;
    row.addressHost = address;
    row.scanId = 10 - address;
    row.texts[kTextDnsName] = address == 1 ? "b" : "a";
    row.shownDate = address;
    view.rows.push_back(row);
  }
  auto order = [&view] {
    std::vector<uint32_t> addresses;
    for (const LinkedDeviceRow& row : view.rows) addresses.push_back(row.addressHost);
    return addresses;
  };
  SortLinkedDeviceView(view, {.column = 4});
  EXPECT_EQ(order(), (std::vector<uint32_t>{3, 1, 2}));
  SortLinkedDeviceView(view, {.column = 1});
  EXPECT_EQ(order(), (std::vector<uint32_t>{1, 2, 3}));
  // Host name, ties by scan id (2 has scan id 8, 3 has 7).
  SortLinkedDeviceView(view, {.column = 3});
  EXPECT_EQ(order(), (std::vector<uint32_t>{3, 2, 1}));
  SortLinkedDeviceView(view, {.column = 9, .descending = true});
  EXPECT_EQ(order(), (std::vector<uint32_t>{3, 2, 1}));
}

TEST(ViewSortsTest, SortOrderComesFromTheViewStateAndTheRecord) {
  ViewStateBlock view = ViewStateDefaults();
  ControlRecord record{};
  record.nameCompare = '1';
  record.listDate = '0';
  view.switchSortColumn = 6;
  view.switchColumnDirections[6] = 1;
  const SortOrder order = SwitchSortOrder(view, record);
  EXPECT_EQ(order.column, 6);
  EXPECT_TRUE(order.descending);
  EXPECT_TRUE(order.foldCase);
  EXPECT_FALSE(order.byUpdateDate);
  EXPECT_FALSE(AlertSortOrder(view, record).descending);
}

TEST(ViewSortsTest, HistoryRowsNewestFirst) {
  ScanLogRecord records[4] = {};
  const uint32_t starts[4] = {100, 0x90000000, 300, 100};
  for (int i = 0; i < 4; ++i) {
    records[i].startedAt = starts[i];
    records[i].durationMs = static_cast<uint32_t>(i);
  }
  SortScanLogRecords(records);
  EXPECT_EQ(records[0].startedAt, 0x90000000u);  // compared unsigned
  EXPECT_EQ(records[1].startedAt, 300u);
  EXPECT_EQ(records[2].durationMs, 0u);
  EXPECT_EQ(records[3].durationMs, 3u);
}

}  // namespace
}  // namespace kestrin
