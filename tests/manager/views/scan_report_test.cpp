// The month's search report as the info pane reads it: the hub history of one hub and the scan
// detail of one search, the records walked by their lengths.

#include <gtest/gtest.h>

#include <cstring>

#include "common/stamp.h"
#include "manager/views/hub_history.h"
#include "manager/views/scan_detail.h"
#include "manager/views/scan_report_read.h"
#include "tests/manager/pane_file_bytes.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::Bytes;
using testing::Day;
using testing::ReportBytes;
using testing::ReportHub;
using testing::ReportRecord;
using testing::Seconds;

ReportHub HubEntry(uint16_t id, uint8_t state, uint16_t linked, uint16_t confirmed) {
  ReportHub hub;
  hub.switchNumber = id;
  hub.state = state;
  hub.linked = linked;
  hub.confirmed = confirmed;
  return hub;
}

// Searches of December 2026 (written oldest first, as the engine appends them).
std::string DecemberReport() {
  std::string report;
  // Hub 7 answered.
  report += ReportRecord({Seconds("20261210080000"),
                          Seconds("20261210080100"),
                          false,
                          true,
                          0,
                          {HubEntry(3, 1, 1, 1), HubEntry(7, 1, 5, 4)}});
  // Cancelled: the head alone, though two hubs were registered.
  report += ReportRecord({Seconds("20261211080000"), Seconds("20261211080005"), true, true, 2, {}});
  // Hub 7 did not answer; its state byte carries a high bit the history ignores.
  report += ReportRecord({Seconds("20261212080000"),
                          Seconds("20261212080100"),
                          false,
                          false,
                          0,
                          {HubEntry(7, 0x82, 0, 0xFFFF)}});
  // A search before hub 7 was registered (or after it was removed): no entry for it.
  report += ReportRecord({Seconds("20261213080000"),
                          Seconds("20261213080100"),
                          false,
                          true,
                          0,
                          {HubEntry(3, 1, 2, 2)}});
  // After the chosen day.
  report += ReportRecord({Seconds("20261220080000"),
                          Seconds("20261220080100"),
                          false,
                          true,
                          0,
                          {HubEntry(7, 1, 9, 9)}});
  return report;
}

TEST(HubHistory, SearchesOfTheHubNewestFirst) {
  const auto rows =
      SwitchHistoryCollect(Bytes(DecemberReport()), 7, DayEndSeconds(Day(2026, 12, 15)));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].scanId, Seconds("20261212080000"));
  EXPECT_EQ(rows[1].scanId, Seconds("20261211080000"));
  EXPECT_EQ(rows[2].scanId, Seconds("20261210080000"));

  auto texts = SwitchHistoryTexts(rows[0]);
  EXPECT_EQ(texts[kHubHistoryColumnEnding], u"正常終了");
  EXPECT_EQ(texts[kHubHistoryColumnMode], u"自動検索");
  EXPECT_EQ(texts[kHubHistoryColumnStart], u"2026/12/12 08:00:00");
  EXPECT_EQ(texts[kHubHistoryColumnEnd], u"2026/12/12 08:01:00");
  EXPECT_EQ(texts[kHubHistoryColumnState], u"応答無し");
  EXPECT_EQ(texts[kHubHistoryColumnLinked], u"0");
  EXPECT_EQ(texts[kHubHistoryColumnConfirmed], u"-----");

  texts = SwitchHistoryTexts(rows[1]);
  EXPECT_EQ(texts[kHubHistoryColumnEnding], u"中断終了");
  EXPECT_EQ(texts[kHubHistoryColumnMode], u"手動検索");
  EXPECT_EQ(texts[kHubHistoryColumnState], u"-----");
  EXPECT_EQ(texts[kHubHistoryColumnLinked], u"-----");
  EXPECT_EQ(texts[kHubHistoryColumnConfirmed], u"-----");

  texts = SwitchHistoryTexts(rows[2]);
  EXPECT_EQ(texts[kHubHistoryColumnScanId], u"32AD1880");  // 850,204,800 seconds
  EXPECT_EQ(texts[kHubHistoryColumnState], u"稼働確認");
  EXPECT_EQ(texts[kHubHistoryColumnLinked], u"5");
  EXPECT_EQ(texts[kHubHistoryColumnConfirmed], u"4");
}

// A search in which a phase could not run (byte 21 of the head) is no normal end for the hub.
TEST(HubHistory, ASearchThatLostAPhaseEndsAbnormally) {
  std::string record = ReportRecord({Seconds("20261212080000"),
                                     Seconds("20261212080100"),
                                     false,
                                     true,
                                     0,
                                     {HubEntry(7, 1, 9, 9)}});
  record[21] = 0x02;
  const auto rows = SwitchHistoryCollect(Bytes(record), 7, DayEndSeconds(Day(2026, 12, 15)));
  ASSERT_EQ(rows.size(), 1u);
  const auto texts = SwitchHistoryTexts(rows[0]);
  EXPECT_EQ(texts[kHubHistoryColumnEnding], u"異常終了");
  EXPECT_EQ(texts[kHubHistoryColumnState], u"稼働確認");
}
TEST(HubHistory, AHubNoSearchSawListsOnlyCancelledSearches) {
  const auto rows =
      SwitchHistoryCollect(Bytes(DecemberReport()), 99, DayEndSeconds(Day(2026, 12, 31)));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].cancelled, 1);
}

TEST(ScanReportWalk, RecordsAreFoundByTheirLengthNotByLineEnds) {
  // Hub fields whose bytes read CR LF, and a count of 0x0A0D.
  ReportHub tricky = HubEntry(7, 1, 0x0A0D, 0x0D0A);
  tricky.address[0] = '\r';
  tricky.address[1] = '\n';
  const std::string report = ReportRecord({Seconds("20261201000000"),
                                           Seconds("20261201000001"),
                                           false,
                                           true,
                                           0,
                                           {tricky, HubEntry(8, 1, 1, 1)}}) +
                             ReportRecord({Seconds("20261202000000"),
                                           Seconds("20261202000001"),
                                           false,
                                           true,
                                           0,
                                           {HubEntry(7, 1, 3, 3)}});
  const auto rows = SwitchHistoryCollect(Bytes(report), 7, DayEndSeconds(Day(2026, 12, 31)));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].hub.newDevices, 0x0A0D);
  EXPECT_EQ(rows[1].hub.aliveDevices, 0x0D0A);
  EXPECT_EQ(rows[0].hub.newDevices, 3);
}

TEST(ScanReportWalk, ARecordThatCannotBeReadEndsTheWalk) {
  struct Case {
    const char* name;
    std::string broken;
  } cases[] = {
      {"more hubs than the table holds",
       [] {
         std::string r =
             ReportRecord({Seconds("20261203000000"), 1, false, true, 0, {HubEntry(7, 1, 1, 1)}});
         testing::Put16(r, 4, 101);
         return r;
       }()},
      {"no CR LF where its length ends",
       [] {
         std::string r =
             ReportRecord({Seconds("20261203000000"), 1, false, true, 0, {HubEntry(7, 1, 1, 1)}});
         testing::Put16(r, 4, 0);  // says no hubs: its end falls inside the entry
         return r;
       }()},
  };
  const std::string good =
      ReportRecord({Seconds("20261202000000"), 1, false, true, 0, {HubEntry(7, 1, 2, 2)}});
  const std::string after =
      ReportRecord({Seconds("20261204000000"), 1, false, true, 0, {HubEntry(7, 1, 4, 4)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string report = good + c.broken + after;
    int seen = 0;
    const ScanReportWalk walk = ScanReportParse(Bytes(report), [&](const ScanReportRecordView&) {
      ++seen;
      return true;
    });
    EXPECT_TRUE(walk.broken);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(walk.consumed, good.size());
  }
}

TEST(ScanReportWalk, ARecordCutAtTheEndIsLeftForLater) {
  const std::string record =
      ReportRecord({Seconds("20261202000000"), 1, false, true, 0, {HubEntry(7, 1, 2, 2)}});
  const std::string report = record + record.substr(0, record.size() - 1);
  int seen = 0;
  const ScanReportWalk walk = ScanReportParse(Bytes(report), [&](const ScanReportRecordView&) {
    ++seen;
    return true;
  });
  EXPECT_FALSE(walk.broken);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(walk.consumed, record.size());
}

class ReportFile : public ::testing::Test {
 protected:
  std::u16string Folder() const { return std::u16string(dir.Path().begin(), dir.Path().end()); }
  // December 2026 is the month of year slot (2026 - 2000) % 5 + 1 = 2.
  void Write(const std::string& bytes) {
    testing::WriteWholeFile(dir.File("Scan212.report"), bytes);
  }
  testing::TempDir dir;
};

TEST_F(ReportFile, RecordsAcrossThePiecesOfTheReader) {
  // Fifty searches of a hundred hubs: 2,426 bytes each, so records straddle the 96,256-byte
  // pieces.
  std::string report;
  for (int i = 0; i < 50; ++i) {
    ReportBytes search{
        Seconds("20261201000000") + static_cast<uint32_t>(i) * 3600, 1, false, true, 0, {}};
    for (uint16_t id = 1; id <= 100; ++id) {
      search.hubs.push_back(HubEntry(id, 1, static_cast<uint16_t>(i), id));
    }
    report += ReportRecord(search);
  }
  ASSERT_GT(report.size(), kScanReportChunkBytes);
  Write(report);
  const auto rows = SwitchHistoryLoad(Folder(), Day(2026, 12, 31), 100);
  ASSERT_EQ(rows.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)].hub.newDevices, 49 - i);
}

TEST_F(ReportFile, MissingReportGivesNoRows) {
  EXPECT_TRUE(SwitchHistoryLoad(Folder(), Day(2026, 12, 31), 7).empty());
  EXPECT_TRUE(ScanDetailLoad(Folder(), Seconds("20261210080000"),
                             {ControlRecord{}, SwitchStatusTable{}, Folder(), Folder()})
                  .empty());
}

ControlRecord OneGroup() {
  ControlRecord record{};
  record.groupCount = 1;
  record.groups[0].groupId = 1;
  std::strcpy(record.groups[0].name, "Head office");
  record.groups[0].switchCount = 1;
  record.groups[0].switches[0].switchId = 7;
  std::strcpy(record.groups[0].switches[0].name, "core");
  return record;
}

// The status table of the registered hub 7 with the texts its state file holds.
SwitchStatusTable HubSeven(const char* vendor, const char* model) {
  SwitchStatusTable switches;
  SwitchStatusRow row;
  row.entry.switchNumber = 7;
  row.vendor = vendor;
  row.model = model;
  switches.rows.push_back(row);
  return switches;
}

TEST_F(ReportFile, ScanDetailOfASearch) {
  ReportHub known = HubEntry(7, 1, 12, 65535);
  known.newDevices = 1;
  known.ports = 24;
  ReportHub gone = HubEntry(9, 2, 0, 0xFFFF);
  gone.groupId = 5;                           // neither group nor hub is registered any more
  std::memset(gone.mac, 0, sizeof gone.mac);  // never told a bridge address
  Write(DecemberReport() +
        ReportRecord({Seconds("20261214080000"), 1, false, true, 0, {known, gone}}));
  const SwitchStatusTable switches = HubSeven("Acme", "Switch 24");
  const ControlRecord record = OneGroup();
  const auto rows =
      ScanDetailLoad(Folder(), Seconds("20261214080000"), {record, switches, Folder(), Folder()});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].item, 0x10007u);
  EXPECT_EQ(rows[0].iconId, 182);
  EXPECT_EQ(rows[0].texts[kScanDetailColumnGroup], u" Head office");
  EXPECT_EQ(rows[0].texts[kScanDetailColumnName], u"core");
  EXPECT_EQ(rows[0].texts[kScanDetailColumnState], u"稼働確認");
  EXPECT_EQ(rows[0].texts[kScanDetailColumnAddress], u"198.18.0.1");
  EXPECT_EQ(rows[0].texts[kScanDetailColumnMac], u"00:11:22:33:44:55");
  EXPECT_EQ(rows[0].texts[kScanDetailColumnVendor], u"Acme");
  EXPECT_EQ(rows[0].texts[kScanDetailColumnModel], u"Switch 24");
  EXPECT_EQ(rows[0].texts[kScanDetailColumnPorts], u"24");
  EXPECT_EQ(rows[0].texts[kScanDetailColumnLinked], u"12");
  EXPECT_EQ(rows[0].texts[kScanDetailColumnConfirmed], u"-----");
  EXPECT_EQ(rows[1].item, 9u);
  EXPECT_EQ(rows[1].iconId, 185);
  EXPECT_EQ(rows[1].texts[kScanDetailColumnGroup], u" -----");
  EXPECT_EQ(rows[1].texts[kScanDetailColumnName], u"-----");
  EXPECT_EQ(rows[1].texts[kScanDetailColumnState], u"応答無し");
  EXPECT_EQ(rows[1].texts[kScanDetailColumnMac], u"未確認");
  EXPECT_EQ(rows[1].texts[kScanDetailColumnModel], u"-----");
}

// A hub whose agent told no bridge address and no vendor (a router) reads so among a search's
// hubs too, where it showed 00:00:00:00:00:00 and "--------".
TEST_F(ReportFile, ScanDetailSaysWhatAHubDidNotTell) {
  const SwitchStatusTable switches = HubSeven("--------", "Edge router 4");
  const ControlRecord record = OneGroup();
  ReportHub router = HubEntry(7, 1, 3, 3);
  std::memset(router.mac, 0, sizeof router.mac);
  Write(ReportRecord({Seconds("20261214080000"), 1, false, true, 0, {router}}));
  const auto rows =
      ScanDetailLoad(Folder(), Seconds("20261214080000"), {record, switches, Folder(), Folder()});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].texts[kScanDetailColumnMac], u"未確認");
  EXPECT_EQ(rows[0].texts[kScanDetailColumnVendor], u"未確認");
  EXPECT_EQ(rows[0].texts[kScanDetailColumnModel], u"Edge router 4");
}

TEST_F(ReportFile, CancelledSearchHasNoScanDetail) {
  Write(DecemberReport());
  const ControlRecord record = OneGroup();
  const SwitchStatusTable switches;
  EXPECT_TRUE(
      ScanDetailLoad(Folder(), Seconds("20261211080000"), {record, switches, Folder(), Folder()})
          .empty());
  EXPECT_EQ(
      ScanDetailLoad(Folder(), Seconds("20261210080000"), {record, switches, Folder(), Folder()})
          .size(),
      2u);
}

}  // namespace
}  // namespace kestrin
