// The port map dialog on the offscreen platform over hand-made hub files: its summary and layout
// choices, the panel area's pixels and frame lines, the labels' cells inside the grids, the layout
// written when it ends, and every way of ending it giving the modal flag back.

#include "manager/portmap/qt/port_map_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include "manager/manager.h"
#include "manager/portmap/port_layout_controls.h"
#include "manager/portmap/port_map_summary.h"
#include "manager/qt/dialog_table.h"
#include "manager/qt/qt_manager_ui.h"
#include "tests/manager/engine_file_bytes.h"
#include "tests/manager/qt/label_keys.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::Put16;
using testing::Put8;
using testing::PutText;

std::u16string Utf16(const std::string& path) { return {path.begin(), path.end()}; }

class PortMapDialogTest : public ::testing::Test {
 protected:
  PortMapDialogTest() {
    for (const char* folder : {"project", "project/ABCD", "devs"}) {
      ::mkdir(dir.File(folder).c_str(), 0770);
    }
    manager.folders.settings.project = Utf16(dir.File("project"));
    manager.folders.devs = Utf16(dir.File("devs"));
    testing::AddGroup(manager.record, 3, "north", {{{198, 18, 3, 9}, 7, "hub-b"}});
  }
  void SetUp() override {
    mainWindow.setGeometry(140, 90, 1000, 700);
    mainWindow.show();
    QApplication::processEvents();
  }

  // A hub of `ports` access ports that answered its last search.
  void Hub(uint16_t ports, uint8_t temperature, uint8_t alerts) {
    std::string swh = testing::SwhFile(7, "$1,$GS-24 Smart$2,$Velkor");
    Put8(swh, 0x00, 1);
    Put8(swh, 0x4C, 12);
    Put8(swh, 0x4D, 0);
    Put8(swh, 0x4E, temperature);
    PutText(swh, 0xC8, std::string("\xC6\x12\x03\xFE", 4));
    Put16(swh, 0x74, ports);
    Put16(swh, 0x76, ports);
    Put8(swh, 0x7A, alerts);
    testing::WriteWholeFile(dir.File("project/ABCD/00007.swh"), swh);
  }
  std::string LayoutFile() const { return dir.File("devs/C6120309.SW.BASE"); }

  QApplication& application = testing::TestApplication();  // before any widget
  testing::TempDir dir;
  QtManagerUi ui;
  Manager manager{ui};
  QWidget mainWindow;
};

TEST_F(PortMapDialogTest, ShowsTheHubSummaryWithItsAlertColours) {
  Hub(20, 47, 0x01);
  PortMapDialog dialog(manager, &mainWindow, 7);
  // The dialog holds the modal flag for its lifetime (the runner's test sees it given back).
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("スイッチングハブのポートマップ"));
  EXPECT_TRUE(manager.link.modalDialogFlag);
  const std::pair<int, const char16_t*> values[] = {
      {kIdSummaryAddress, u"198.18.3.9"},
      {kIdSummaryVendor, u"Velkor"},
      {kIdSummaryModel, u"GS-24 Smart"},
      {kIdSummaryLinks, u"0"},
      {kIdSummaryNextHop, u"198.18.3.254"},
      {kIdSummaryTemperature, u"47 °C"},
      {kIdSummaryCpu, u"12 %"},
      {kIdSummaryMemory, u"-----"},
  };
  for (const auto& [id, text] : values) {
    SCOPED_TRACE(id);
    ASSERT_NE(dialog.SummaryValue(id), nullptr);
    EXPECT_EQ(dialog.SummaryValue(id)->text(), QString::fromStdU16String(text));
  }
  // The temperature is over its threshold: red 255, green 56, blue 6.
  EXPECT_EQ(dialog.SummaryValue(kIdSummaryTemperature)->palette().color(QPalette::WindowText),
            QColor(255, 56, 6));
  EXPECT_EQ(dialog.SummaryValue(kIdSummaryCpu)->palette().color(QPalette::WindowText),
            QColor(Qt::black));
  // The count beside it is of the MAC addresses the hub's forwarding file holds (its address
  // table's too), not of the devices linked to its ports.
  QStringList captions;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) captions << label->text();
  EXPECT_TRUE(captions.contains(QStringLiteral("Number of MACs")));
  EXPECT_FALSE(captions.contains(QStringLiteral("Number of links")));
  EXPECT_EQ(dialog.BackButton()->text(), QStringLiteral("戻る"));
  EXPECT_TRUE(dialog.BackButton()->isDefault());
  EXPECT_EQ(dialog.HelpButton()->text(), QStringLiteral("ヘルプ"));
  QImage image(dialog.size(), QImage::Format_RGB32);
  dialog.render(&image);
  image.save(QString::fromStdString(testing::ArtifactPath("port_map_dialog.png")));
  dialog.done(kDialogCancelled);
}

TEST_F(PortMapDialogTest, LayoutChoicesFollowTheFileAndAChangeIsWrittenAtTheEnd) {
  Hub(20, 0, 0);
  testing::WriteWholeFile(LayoutFile(), "2R3\r\n");
  {
    PortMapDialog dialog(manager, &mainWindow, 7);
    QComboBox* rows = dialog.Choice(kIdHubType);
    QComboBox* side = dialog.Choice(kIdStartPort);
    QComboBox* map = dialog.Choice(kIdPortMap);
    EXPECT_EQ(rows->currentText(), QStringLiteral("2段"));
    EXPECT_TRUE(rows->isEnabled());
    EXPECT_EQ(side->currentText(), QStringLiteral("右側"));
    EXPECT_EQ(map->currentText(), QStringLiteral("上下"));
    EXPECT_TRUE(map->isEnabled());
    // Each choice's caption gives it the focus with its key.
    EXPECT_TRUE(testing::LabelKeysGoingNowhere(dialog).isEmpty());

    rows->setCurrentIndex(0);  // "1段"
    EXPECT_EQ(map->currentText(), QStringLiteral("上段"));
    EXPECT_FALSE(map->isEnabled());
    dialog.done(kIdPortMapBack);
    EXPECT_EQ(dialog.result(), kDialogOk);
  }
  EXPECT_EQ(testing::ReadWholeFile(LayoutFile()), "1R1\r\n");

  // Escape after no change: nothing is written.
  testing::WriteWholeFile(LayoutFile(), "2L2\r\n");
  PortMapDialog dialog(manager, &mainWindow, 7);
  dialog.reject();
  EXPECT_EQ(dialog.result(), kDialogCancelled);
  EXPECT_EQ(testing::ReadWholeFile(LayoutFile()), "2L2\r\n");
}

TEST_F(PortMapDialogTest, SmallAndLargeHubsHaveTheirRowsFixed) {
  const struct {
    uint16_t ports;
    const char* rows;
    bool mapEnabled;
  } cases[] = {{12, "1段", false}, {25, "2段", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ports);
    Hub(c.ports, 0, 0);
    testing::WriteWholeFile(LayoutFile(), "1L1\r\n");
    PortMapDialog dialog(manager, &mainWindow, 7);
    EXPECT_EQ(dialog.Choice(kIdHubType)->currentText(), QString::fromUtf8(c.rows));
    EXPECT_FALSE(dialog.Choice(kIdHubType)->isEnabled());
    EXPECT_EQ(dialog.Choice(kIdPortMap)->isEnabled(), c.mapEnabled);
    EXPECT_TRUE(dialog.Choice(kIdStartPort)->isEnabled());
    dialog.done(kDialogOk);
    EXPECT_EQ(testing::ReadWholeFile(LayoutFile()), "1L1\r\n");  // imposed, not chosen
  }
}

TEST_F(PortMapDialogTest, PaintsTheGreenAreaFrameLinesAndGridsAroundTheLabelCells) {
  Hub(51, 0, 0);  // no panel: the frame and the grids are still drawn
  PortMapDialog dialog(manager, &mainWindow, 7);
  const int h = dialog.FrameHeight();
  QImage image(dialog.size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  dialog.render(&image);
  EXPECT_EQ(image.pixel(5, 34), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(5, 35), qRgb(150, 150, 150));
  EXPECT_EQ(image.pixel(5, 200), qRgb(230, 245, 230));  // 0x00E6F5E6 as red, green, blue
  EXPECT_EQ(image.pixel(5, h + 45), qRgb(150, 150, 150));
  EXPECT_EQ(image.pixel(5, h + 46), qRgb(255, 255, 255));
  // The grid line between the two rows of physical labels, and a column line.
  EXPECT_EQ(image.pixel(100, h - 47), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(117, h - 60), qRgb(0, 0, 0));
  // Every label's cell lies inside its grid, between its lines.
  for (uint32_t kind : {kPortPhysical, kPortVirtual}) {
    for (uint32_t index : {0u, 24u, 25u, 49u}) {
      const QRect cell = dialog.LabelCell(kind, index);
      const int gridTop = kind == kPortPhysical ? h - 72 : h - 14;
      EXPECT_GT(cell.top(), gridTop);
      EXPECT_LT(cell.bottom(), gridTop + 50);
      EXPECT_GT(cell.left(), 82);
      EXPECT_LT(cell.right(), 957);
    }
  }
  // The port text and the device list lie below the green area.
  EXPECT_GT(dialog.InfoText()->geometry().top(), h + 46);
  EXPECT_GT(dialog.DeviceList()->geometry().top(), h + 46);
  dialog.done(kDialogCancelled);
}

TEST_F(PortMapDialogTest, AnUnregisteredHubOpensWithPlaceholders) {
  PortMapDialog dialog(manager, &mainWindow, 99);
  EXPECT_EQ(dialog.SummaryValue(kIdSummaryAddress)->text(), QStringLiteral("0.0.0.0"));
  EXPECT_EQ(dialog.SummaryValue(kIdSummaryVendor)->text(), QStringLiteral("----------"));
  EXPECT_EQ(dialog.SummaryValue(kIdSummaryNextHop)->text(), QStringLiteral("-----"));
  EXPECT_EQ(dialog.Choice(kIdHubType)->currentText(), QStringLiteral("1段"));
  QImage image(dialog.size(), QImage::Format_RGB32);
  dialog.render(&image);  // the 4-port panel without lamps
  dialog.done(kDialogCancelled);
}

TEST_F(PortMapDialogTest, OpensFromTheDialogTableAndEndsWithTheBackButton) {
  Hub(8, 0, 0);
  DialogRunner run = DialogRunnerFind(DialogId::kPortMap);
  ASSERT_NE(run, nullptr);
  QTimer::singleShot(0, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = dynamic_cast<PortMapDialog*>(widget); dialog && dialog->isVisible()) {
        dialog->BackButton()->click();
      }
    }
  });
  DialogParams params{7, 0, 0};
  EXPECT_EQ(run(manager, ui, &mainWindow, params), kDialogOk);
  EXPECT_FALSE(manager.link.modalDialogFlag);
}

}  // namespace
}  // namespace kestrin
