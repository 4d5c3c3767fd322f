// The list and info panes on the offscreen platform, filled from hand-made engine files: each tab
// with its rows, pictures and looks, the message log's red lines and its appends from two
// threads, a list of 4,000 alert devices shown by one model reset, and a picture of every tab
// left in the build tree.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextBlock>
#include <QTreeView>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/alert_device_record.h"
#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "common/text_field.h"
#include "manager/manager.h"
#include "manager/panes/tree_pane.h"
#include "manager/qt/info_pane.h"
#include "manager/qt/list_pane.h"
#include "manager/qt/main_window.h"
#include "manager/tables/view_tables.h"
#include "platform/codepage.h"
#include "tests/manager/pane_file_bytes.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/manager/qt/started_manager.h"
#include "tests/support/eventually.h"

namespace kestrin {
namespace {

using testing::Day;
using testing::Seconds;

constexpr uint8_t kHubMacs[3][6] = {{0x00, 0x1B, 0x21, 0x00, 0x00, 0x01},
                                    {0x00, 0x1B, 0x21, 0x00, 0x00, 0x02},
                                    {0x00, 0x1B, 0x21, 0x00, 0x00, 0x03}};

class PanesTest : public testing::StartedManagerTest {
 protected:
  void SetUp() override {
    StartedManagerTest::SetUp();
    if (HasFatalFailure()) return;
    window->resize(1000, 700);
    QApplication::processEvents();
  }

  std::string Path(const std::string& name) const { return dir.File(name); }

  // Three hubs in the first group: one answered with new devices, one with a health alert, one
  // never searched; two searches in December 2026 and their report; four devices on the first
  // hub; three alert devices.
  void WriteFixture() {
    ControlRecord& record = manager->record;
    record.newDeviceHighlight = 2;  // new devices in bold red
    GroupRecord& group = record.groups[0];
    const char* names[3] = {"本社コア", "2F-edge", "倉庫"};
    for (int i = 0; i < 3; ++i) {
      SwitchSlot& slot = group.switches[i];
      slot = SwitchSlotDefaults();
      const uint8_t address[4] = {198, 18, 0, static_cast<uint8_t>(1 + i)};
      std::memcpy(slot.address, address, 4);
      slot.addressClass = 3;
      slot.switchId = static_cast<uint16_t>(101 + i);
      SetFieldText(slot.name, platform::Utf8ToCp932(names[i]));
    }
    group.switchCount = 3;
    std::filesystem::create_directories(Path("Project/ABCD"));
    for (int i = 0; i < 2; ++i) {
      std::string swh(224, '\0');
      testing::Put8(swh, 0, 1);
      testing::Put16(swh, 82, static_cast<uint16_t>(101 + i));
      testing::Put16(swh, 112, static_cast<uint16_t>(4 - i));
      testing::Put16(swh, 118, 24);
      testing::Put8(swh, 121, i == 0 ? 1 : 0);
      testing::Put8(swh, 122, i == 1 ? 1 : 0);
      testing::Put32(swh, 124, Seconds("20261201090000"));
      testing::Put32(swh, 128, Seconds("20261215090000"));
      for (int b = 0; b < 6; ++b) testing::Put8(swh, 184 + b, kHubMacs[i][b]);
      swh += "$1,$KS-2400 Series Switch$2,$Velkarno Networks";
      testing::WriteWholeFile(Path("Project/ABCD/" + SwitchHistoryFileName(101 + i)), swh);
    }

    std::string log, report;
    for (int s = 0; s < 2; ++s) {
      const uint32_t start = Seconds(s == 0 ? "20261214090000" : "20261215090000");
      log += testing::LogRecord({start, 12345u + s * 1000,
                                 s == 0 ? "20261214090000" : "20261215090000",
                                 s == 0 ? "20261214090012" : "20261215090013", s == 0 ? 'T' : 'M',
                                 'N', s == 0 ? '1' : '0', "00030002000000000000"});
      testing::ReportBytes search{start, start + 12, false, s == 1, 3, {}};
      for (int i = 0; i < 3; ++i) {
        testing::ReportHub hub;
        hub.groupId = group.groupId;
        hub.switchNumber = static_cast<uint16_t>(101 + i);
        hub.address[3] = static_cast<uint8_t>(1 + i);
        std::memcpy(hub.mac, kHubMacs[i], 6);
        hub.state = i == 2 ? 0 : 1;
        hub.newDevices = s == 0 && i == 0 ? 1 : 0;
        hub.linked = static_cast<uint16_t>(4 - i);
        hub.confirmed = static_cast<uint16_t>(3 - i);
        hub.ports = 24;
        search.hubs.push_back(hub);
      }
      report += testing::ReportRecord(search);
    }
    testing::WriteWholeFile(Path("Log/Scan212.log"), log);
    testing::WriteWholeFile(Path("Log/Scan212.report"), report);

    std::string devices;
    const char* hostNames[4] = {"fs01.example", "pc-tanaka", "printer-3f", ""};
    for (int d = 0; d < 4; ++d) {
      DeviceListRecord device{};
      device.status = d == 3 ? kStatusNotAlive : kStatusAlive;
      device.firstStoredNow = d == 1 ? 1 : 0;
      device.deviceId = static_cast<uint32_t>(9001 + d);
      device.registeredAt = Seconds("20261214090000");
      device.firstSeen = Seconds("20261201100000");
      device.lastAlive = Seconds("20261215090500");
      device.switchNumber = 101;
      device.groupId = group.groupId;
      device.addressHost = 0xC6120A00u + static_cast<uint32_t>(d + 10);
      device.type = d == 2 ? 14 : 1;
      device.subtype = 18;
      device.role = 1;
      device.clientReports = d == 0 ? 1 : 0;
      const uint8_t mac[6] = {0x00, 0x0C, 0x29, 0x10, 0x00, static_cast<uint8_t>(d)};
      std::memcpy(device.mac, mac, 6);
      devices.append(reinterpret_cast<const char*>(&device), sizeof device);
      DeviceNameRecord names{};
      SetFieldText(names.dnsName, hostNames[d]);
      SetFieldText(names.osText, platform::Utf8ToCp932(d == 2 ? "Print 機器" : "Windows 10"));
      SetFieldText(names.netbiosName, d == 2 ? "" : "PC" + std::to_string(d));
      SetFieldText(names.workgroup, "WORKGROUP");
      SetFieldText(names.vendor, "VMware, Inc.");
      SetFieldText(names.administratorName, platform::Utf8ToCp932(d == 1 ? "田中" : ""));
      std::filesystem::create_directories(Path("Project/Devs"));
      testing::WriteWholeFile(Path("Project/Devs/" + DeviceFileName(mac, kDeviceNameSuffix)),
                              std::string(reinterpret_cast<const char*>(&names), sizeof names));
    }
    testing::WriteWholeFile(Path("Install/device_list.all"), devices);

    std::string alerts;
    for (int a = 0; a < 3; ++a) {
      DeviceListRecord head{};
      head.deviceId = static_cast<uint32_t>(7001 + a);
      head.registeredAt = Seconds("20261215090000");
      head.firstStoredNow = a == 0 ? 1 : 0;
      head.seenCount = static_cast<uint32_t>(3 + a);
      head.groupId = group.groupId;
      head.switchNumber = 101;
      head.hubCount = 1;
      head.switchNumbers[0] = 101;
      head.portList[0] = static_cast<uint16_t>(5 + a);
      for (int p = 1; p < 5; ++p) head.portList[p] = 0xFFFF;
      head.type = a == 1 ? 10 : 1;
      head.subtype = a == 1 ? 4 : 11;
      const uint8_t mac[6] = {0x52, 0x54, 0x00, 0x12, 0x34, static_cast<uint8_t>(a)};
      std::memcpy(head.mac, mac, 6);
      SetFieldText(head.addressText, "198.18.0." + std::to_string(50 + a));
      SetFieldText(head.firstSeenText, "2026/12/14 09:01:00");
      SetFieldText(head.lastAliveText, "2026/12/15 09:01:00");
      AlertSlots slots;
      slots[kSlotDnsName] = a == 1 ? "unknown-host" : "";
      slots[kSlotOsText] = a == 1 ? "Linux" : "Windows 7";
      slots[kSlotNetbiosName] = "GUEST" + std::to_string(a);
      slots[kSlotVendor] = "QEMU";
      AlertRecordAppend(head, slots, alerts);
    }
    testing::WriteWholeFile(Path("Project/alert_dev.List"), alerts);

    manager->dateFilter = Day(2026, 12, 31);
    ViewTablesRebuild(*manager);
    TreeChanged(*manager);
    QApplication::processEvents();
    TreeSelectionChanged(*manager, kTreeGroupsData + group.groupId);
    ui.RefreshPane(Pane::kList, kListRefreshAll, 0);
    QApplication::processEvents();
  }

  ListPane& Lists() { return *window->List(); }
  InfoPane& Info() { return *window->Info(); }

  // Chooses a row of a list as a click does.
  void Choose(int tab, int row) {
    QTreeView* list = Lists().List(tab);
    Lists().ShowTab(tab);
    list->setCurrentIndex(list->model()->index(row, 0));
    Lists().Core().RowChosen(tab, row);
    QApplication::processEvents();
    // A hub's devices are read aside; the list fills once the window takes them.
    EXPECT_TRUE(testing::Eventually([this] {
      QApplication::processEvents();
      return !LinkedDeviceBuildPending(*manager);
    }));
  }

  void Shot(const char* name) {
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(testing::ArtifactPath(name))));
  }
};

// Whether the picture holds a pixel of this colour, within a small tolerance.
bool HasColour(const QImage& image, QColor colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) < 24 &&
          std::abs(pixel.green() - colour.green()) < 24 &&
          std::abs(pixel.blue() - colour.blue()) < 24) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(PanesTest, EveryTabFilledFromTheEnginesFiles) {
  WriteFixture();
  QTreeView* switches = Lists().List(kListTabSwitches);
  ASSERT_EQ(switches->model()->rowCount(), 3);
  EXPECT_EQ(switches->model()->index(0, 1).data().toString(), QStringLiteral("本社コア"));
  EXPECT_EQ(switches->model()->index(2, 3).data().toString(), QStringLiteral("--:--:--:--:--:--"));
  EXPECT_EQ(switches->model()->headerData(8, Qt::Horizontal).toString(),
            QStringLiteral("検知日付"));

  // A hub chosen: its devices, then its search history.
  Choose(kListTabSwitches, 0);
  Info().Strip(kListTabSwitches)->setCurrentIndex(0);
  QTreeView* linked = Info().List(kInfoLinkedDevices);
  ASSERT_EQ(linked->model()->rowCount(), 4);
  EXPECT_EQ(linked->model()->index(0, 1).data().toString(), QStringLiteral("198.18.10.10"));
  // The new device is bold; rows alternate white and grey; a device with disk reports has its
  // address drawn white on dark grey.
  EXPECT_TRUE(linked->model()->index(1, 3).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(linked->model()->index(1, 3).data(Qt::BackgroundRole).value<QColor>(),
            QColor(220, 220, 220));
  EXPECT_EQ(linked->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
            QColor(100, 100, 100));
  Shot("quenlo_panes_linked_devices.png");

  Info().Strip(kListTabSwitches)->setCurrentIndex(1);
  QTreeView* hubHistory = Info().List(kInfoSwitchHistory);
  ASSERT_EQ(hubHistory->model()->rowCount(), 2);
  EXPECT_EQ(hubHistory->model()->index(0, 2).data().toString(), QStringLiteral("手動検索"));
  EXPECT_EQ(hubHistory->model()->index(1, 5).data().toString(), QStringLiteral("稼働確認"));
  Shot("quenlo_panes_hub_history.png");

  // The search history and the detail of its older search.
  Choose(kListTabHistory, 1);
  QTreeView* history = Lists().List(kListTabHistory);
  ASSERT_EQ(history->model()->rowCount(), 2);
  EXPECT_EQ(history->model()->index(1, 5).data().toString(), QStringLiteral("12.3"));
  QTreeView* scanDetail = Info().List(kInfoScanDetail);
  ASSERT_EQ(scanDetail->model()->rowCount(), 3);
  EXPECT_EQ(scanDetail->model()->index(0, 1).data().toString(), QStringLiteral("本社コア"));
  EXPECT_EQ(scanDetail->model()->index(2, 2).data().toString(), QStringLiteral("検索未実施"));
  EXPECT_EQ(Info().CurrentWindow(), kInfoScanDetail);
  Shot("quenlo_panes_search_history.png");

  // The alert devices and the detail of one.
  Choose(kListTabAlerts, 1);
  QTreeView* alerts = Lists().List(kListTabAlerts);
  ASSERT_EQ(alerts->model()->rowCount(), 3);
  EXPECT_EQ(alerts->model()->index(1, 2).data().toString(), QStringLiteral("Linux"));
  EXPECT_TRUE(alerts->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(alerts->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(),
            QColor(255, 0, 0));
  EXPECT_FALSE(alerts->model()->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
  QTreeView* alertDetail = Info().List(kInfoAlertDetail);
  ASSERT_EQ(alertDetail->model()->rowCount(), 16);
  EXPECT_EQ(alertDetail->model()->index(5, 1).data().toString(),
            QStringLiteral("ハブのポート情報   : 6"));
  Shot("quenlo_panes_alert_devices.png");
}

// A click on a column title as the mouse makes it.
void ClickTitle(QTreeView* list, int column) {
  QHeaderView* header = list->header();
  const QPointF at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2.0,
                   header->height() / 2.0);
  const QPointF global = header->viewport()->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(header->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(header->viewport(), &release);
  QApplication::processEvents();
}

TEST_F(PanesTest, ColumnTitlesSortTheHubsAndTheArrowFollowsTheSort) {
  WriteFixture();
  QTreeView* switches = Lists().List(kListTabSwitches);
  QHeaderView* header = switches->header();
  EXPECT_EQ(header->sortIndicatorSection(), 2);
  // The MAC column has no sort key: nothing changes, the arrow stays.
  ClickTitle(switches, 3);
  EXPECT_EQ(header->sortIndicatorSection(), 2);
  EXPECT_EQ(manager->view.switchSortColumn, 2);
  // The name column sorts by name; a second click turns the order.
  ClickTitle(switches, 1);
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(switches->model()->index(0, 1).data().toString(), QStringLiteral("2F-edge"));
  ClickTitle(switches, 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(manager->view.switchSortDirection, 1);
  EXPECT_EQ(switches->model()->index(2, 1).data().toString(), QStringLiteral("2F-edge"));
}

TEST_F(PanesTest, TheMessageLogShowsErrorsInRedAndFollowsTheCut) {
  Lists().ShowTab(kListTabSwitches);
  Info().Strip(kListTabSwitches)->setCurrentIndex(2);
  window->AppendMessageLog(u"スイッチングハブ検索処理を開始します。 - <2026/12/15 09:00:00>",
                           kLogNormal);
  window->AppendMessageLog(u"スイッチングハブ検索の検索中にエラーが発生しました。[SNMP]",
                           kLogError);
  window->AppendMessageLog(u"スイッチングハブ検索処理を完了しました。", kLogNormal);
  QPlainTextEdit* log = Info().MessageLog();
  const QTextDocument* document = log->document();
  // The title block's four lines at most, then the three lines.
  QTextBlock error = document->begin();
  while (error.isValid() && !error.text().contains(QStringLiteral("[SNMP]"))) error = error.next();
  ASSERT_TRUE(error.isValid());
  EXPECT_EQ(error.begin().fragment().charFormat().foreground().color(), QColor(235, 0, 0));
  EXPECT_EQ(error.next().begin().fragment().charFormat().foreground().color(), QColor(Qt::black));
  QApplication::processEvents();
  EXPECT_TRUE(HasColour(log->viewport()->grab().toImage(), QColor(235, 0, 0)));
  Shot("quenlo_panes_message_log.png");

  // Past the limit the older half goes from the window as from the log's text.
  for (int n = 0; n < 1400; ++n) {
    window->AppendMessageLog(
        QString(QStringLiteral("line %1 ")).arg(n).leftJustified(99, '.').toStdU16String(),
        n % 100 == 0 ? kLogError : kLogNormal);
  }
  EXPECT_LT(ui.Log().Length(), kMessageLogLimit);
  EXPECT_EQ(log->toPlainText().toStdU16String(), ui.Log().Text());
}

TEST_F(PanesTest, TwoThreadsAppendToTheMessageLog) {
  constexpr int kLines = 2000;
  auto writer = [this](char16_t who) {
    for (int n = 0; n < kLines; ++n) {
      ui.AppendMessageLog(std::u16string(1, who) + QString::number(n).toStdU16String(), kLogNormal);
    }
  };
  std::thread reader(writer, u'R');
  std::thread engine(writer, u'E');
  reader.join();
  engine.join();
  QApplication::processEvents();
  const QString text = Info().MessageLog()->toPlainText();
  EXPECT_EQ(text.toStdU16String(), ui.Log().Text());
  EXPECT_TRUE(text.contains(QStringLiteral("\nR1999\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nE1999\n")));
}

TEST_F(PanesTest, FourThousandAlertDevicesComeInOneModelReset) {
  std::string alerts;
  for (uint32_t a = 0; a < 4000; ++a) {
    DeviceListRecord head{};
    head.deviceId = 10000 + a;
    head.addressHost = 0xC6120000u + a;
    SetFieldText(head.addressText,
                 "198.18." + std::to_string(a / 256) + "." + std::to_string(a % 256));
    AlertRecordAppend(head, AlertSlots{}, alerts);
  }
  testing::WriteWholeFile(Path("Project/alert_dev.List"), alerts);
  LoadAlertTable(*manager);
  QAbstractItemModel* model = Lists().List(kListTabAlerts)->model();
  int resets = 0;
  int inserts = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
  QObject::connect(model, &QAbstractItemModel::rowsInserted, [&inserts] { ++inserts; });
  ui.RefreshPane(Pane::kList, kListRefreshAlerts, 0);
  EXPECT_EQ(model->rowCount(), 4000);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(inserts, 0);
}

}  // namespace
}  // namespace kestrin
