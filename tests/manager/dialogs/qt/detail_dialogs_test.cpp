// The detail views on the offscreen platform: what their controls show, the lists and the service
// button of the device view, the UPS form without its change column, the hub's warning colours,
// the disk bars' pixels, the modal flag, and runners that open nothing for a row that is gone.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "manager/dialogs/qt/device_detail_dialog.h"
#include "manager/dialogs/qt/printer_ups_detail_dialog.h"
#include "manager/dialogs/qt/resource_info_dialog.h"
#include "manager/dialogs/qt/switch_detail_dialog.h"
#include "manager/manager.h"
#include "manager/qt/dialog_table.h"
#include "tests/manager/dialogs/detail_fixture.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/manager/qt/qt_test_environment.h"

namespace kestrin {
namespace {

using testing::DetailFixture;

QString Text(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QPushButton*>(widget)) return button->text();
  return {};
}

class DetailDialogsTest : public ::testing::Test {
 protected:
  DetailDialogsTest() : manager(ui) {
    testing::TestApplication();
    manager.folders.devs = f.sources.devsFolder;
    manager.folders.settings.applicationLog = f.sources.applicationLogFolder;
    manager.link.engineStatus = 0x03;
    f.row.deviceKey = 41;
    manager.tables.linked.rows.push_back(f.row);
  }

  DetailFixture f;
  testing::FakeManagerUi ui;
  Manager manager;
};

TEST_F(DetailDialogsTest, DeviceViewShowsItsFieldsAndLists) {
  f.row.osType = 1;
  f.row.serviceBits = 0x10 | 0x80;
  f.row.texts[kTextDnsName] = "pc01.example";
  {
    DeviceDetailDialog dialog(manager, f.row, nullptr);
    EXPECT_TRUE(manager.link.modalDialogFlag);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("選択デバイスの詳細"));
    EXPECT_EQ(Text(dialog.Control(kDetailDnsName)), QStringLiteral("pc01.example"));
    EXPECT_EQ(Text(dialog.Control(kDetailDeviceType)), QStringLiteral("Windows Machine"));
    EXPECT_EQ(Text(dialog.Control(kDetailLastSearch)), QStringLiteral("----/--/-- --:--:--"));
    EXPECT_EQ(Text(dialog.Control(kDetailResourceValue1)), QStringLiteral("----"));
    QComboBox* detected = dialog.List(kDetailDetectedServices);
    ASSERT_EQ(detected->count(), 2);
    EXPECT_EQ(detected->currentIndex(), 0);
    EXPECT_EQ(detected->itemText(1), QStringLiteral("Webサービスが稼働"));
    EXPECT_EQ(dialog.List(kDetailSharedFolders)->currentText(), QStringLiteral("情報は未取得"));
    EXPECT_EQ(dialog.List(kDetailServerServices)->currentText(),
              QStringLiteral("サーバー登録無し"));
    EXPECT_TRUE(dialog.ServiceButton()->isEnabled());

    // The choice goes into the device's row of the tables, found again by its key.
    detected->setCurrentIndex(1);
    EXPECT_EQ(dialog.ServiceChoose(), kServiceChoiceWeb);
    EXPECT_EQ(manager.tables.linked.rows[0].serviceChoice, kServiceChoiceWeb);
    manager.tables.linked.rows.clear();
    detected->setCurrentIndex(0);
    EXPECT_EQ(dialog.ServiceChoose(), kServiceChoiceFtp);
  }
  EXPECT_FALSE(manager.link.modalDialogFlag);
}

TEST_F(DetailDialogsTest, DeviceWithoutServicesGreysTheButton) {
  DeviceDetailDialog dialog(manager, f.row, nullptr);
  EXPECT_FALSE(dialog.ServiceButton()->isEnabled());
  EXPECT_EQ(dialog.List(kDetailDetectedServices)->currentText(),
            QStringLiteral("サーバーサービスは未検知"));
}

TEST_F(DetailDialogsTest, ServiceViewShowsTheAnswerFile) {
  f.WriteDeviceFile(".ftp_info.file", "AnswerCode:220 \r\nServer:ftpd 3\r\n");
  ServiceDetailDialog dialog(ServiceDetailFill(f.row, kServiceChoiceFtp, f.sources.devsFolder),
                             nullptr, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("検知サーバーサービス"));
  EXPECT_EQ(Text(dialog.Control(kServiceDetailName)), QStringLiteral("FTP サービス"));
  EXPECT_EQ(Text(dialog.Control(kServiceDetailServer)), QStringLiteral("ftpd 3"));
  EXPECT_EQ(Text(dialog.Control(kServiceDetailLocation)), QStringLiteral("----------"));
}

TEST_F(DetailDialogsTest, UpsFormHasNoChangeColumn) {
  f.row.osType = 16;
  f.row.osSubtype = 1;
  f.row.texts[kTextDomain] = "UPS 1000";
  PrinterUpsDetailDialog dialog(manager, f.row, nullptr);
  EXPECT_EQ(Text(dialog.Control(kDetailDnsNameLabel)), QStringLiteral("UPSモデル名"));
  EXPECT_EQ(Text(dialog.Control(kDetailDnsName)), QStringLiteral("UPS 1000"));
  EXPECT_EQ(Text(dialog.Control(kCounterRowLabel1)), QStringLiteral("バッテリ キャパシティ"));
  for (int id : {602, 603, 608, 609}) EXPECT_EQ(dialog.Control(id), nullptr) << id;
  EXPECT_NE(dialog.Control(kCounterCurrent1), nullptr);

  f.row.osType = 14;
  PrinterUpsDetailDialog printer(manager, f.row, nullptr);
  EXPECT_EQ(Text(printer.Control(kCounterRowLabel1)), QStringLiteral("印刷回数"));
  EXPECT_EQ(Text(printer.Control(kCounterChange1)), QStringLiteral("-----"));
}

TEST_F(DetailDialogsTest, HubWarningsInTheWarningColour) {
  SwitchStatusRow row;
  row.entry.temperature = 40;
  row.entry.cpuPercent = 50;
  row.entry.memoryPercent = 60;
  row.entry.healthAlertCopy = 0x05;
  SwitchDetailDialog dialog(manager, row, nullptr);
  const QColor warning(255, 56, 6);
  auto colour = [&](int id) { return dialog.Control(id)->palette().color(QPalette::WindowText); };
  EXPECT_EQ(Text(dialog.Control(kHubDetailTemperature)), QStringLiteral("40 °C"));
  EXPECT_EQ(colour(kHubDetailTemperature), warning);
  EXPECT_NE(colour(kHubDetailCpu), warning);
  EXPECT_EQ(colour(kHubDetailMemory), warning);
}

TEST_F(DetailDialogsTest, ResourceViewDrawsItsBarsInTheSamePlaces) {
  std::string sto(32 + 20 * 2, '\0');
  testing::Put32(sto, 0, 2);
  testing::Put32(sto, 32 + 8, 1000);       // disk 0 size
  testing::Put32(sto, 32 + 12 + 8, 1000);  // disk 1 size
  testing::Put32(sto, 32 + 24 + 4, 1000);  // disk 0 used: full
  testing::Put32(sto, 32 + 24 + 12, 1);    // disk 1 used: almost nothing
  sto += std::string("/\0/var\0", 7);
  testing::Put32(sto, 4, static_cast<uint32_t>(sto.size()));
  f.WriteDeviceFile(".sto.res", sto);
  std::string sys(552, '\xFF');
  testing::Put32(sys, 28, 12);
  testing::Put32(sys, 48 + 16 * 10 + 12, 77);
  f.WriteDeviceFile(".sys.res", sys);

  ResourceInfoDialog dialog(manager, f.row, nullptr);
  EXPECT_EQ(dialog.ProcessorBox()->title(), QStringLiteral(" CPU情報 ( 12 CPU構成 ) "));
  EXPECT_EQ(Text(dialog.Control(606)), QStringLiteral("77%"));
  EXPECT_EQ(Text(dialog.Control(605)), QStringLiteral("CPU 11"));
  EXPECT_EQ(Text(dialog.Control(kResourceUsers)), QStringLiteral("----"));

  StorageBarsView* bars = dialog.BarsView();
  ASSERT_EQ(bars->Bars().size(), 2u);
  bars->resize(bars->sizeHint());
  const QImage first = bars->grab().toImage();
  const QImage again = bars->grab().toImage();
  EXPECT_EQ(first, again);
  const QColor blue(0, 0, 255);
  const QColor green(0, 255, 0);
  // The full disk is blue to its bar's end; the other has 8 blue pixels, then green.
  const int y0 = 4 + 11;
  const int y1 = 4 + 28 + 11;
  EXPECT_EQ(first.pixelColor(22 + 2, y0), blue);
  EXPECT_EQ(first.pixelColor(22 + 797, y0), blue);
  EXPECT_EQ(first.pixelColor(22 + 6, y1), blue);
  EXPECT_EQ(first.pixelColor(22 + 9, y1), green);
  EXPECT_EQ(first.pixelColor(22 + 797, y1), green);
  EXPECT_EQ(first.pixelColor(22, y1), QColor(Qt::black));

  dialog.HelpButton()->click();
  EXPECT_TRUE(ui.documents.empty());  // no local help here: nothing opens
}

TEST_F(DetailDialogsTest, RunnersOpenNothingForRowsThatAreGone) {
  struct Case {
    DialogId dialog;
    int32_t first;
  };
  const Case cases[] = {{DialogId::kDeviceDetails, 99},
                        {DialogId::kPrinterDetails, 99},
                        {DialogId::kHostResources, 99},
                        {DialogId::kSwitchDetails, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.dialog));
    DialogRunner run = DialogRunnerFind(c.dialog);
    ASSERT_NE(run, nullptr);
    DialogParams params{c.first, 0, 0};
    EXPECT_EQ(run(manager, ui, nullptr, params), kDialogCancelled);
    EXPECT_FALSE(manager.link.modalDialogFlag);
  }
}

TEST_F(DetailDialogsTest, RunnerShowsTheDeviceAndEndsWithOk) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<DeviceDetailDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seen = manager.link.modalDialogFlag;
    dialog->done(kDialogOk);
  });
  DialogParams params{41, 0, 0};
  EXPECT_EQ(DialogRunnerFind(DialogId::kDeviceDetails)(manager, ui, nullptr, params), kDialogOk);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(manager.link.modalDialogFlag);
}

}  // namespace
}  // namespace kestrin
