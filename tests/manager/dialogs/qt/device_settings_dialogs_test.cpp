#include "manager/dialogs/qt/device_settings_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cstring>

#include "manager/dialogs/resource_warning_settings.h"
#include "manager/dialogs/server_scan_settings.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

constexpr uint32_t kKey = 9;

struct DeviceDialogFixture : ::testing::Test {
  DeviceDialogFixture() {
    testing::TestApplication();
    manager = std::make_unique<Manager>(ui);
    manager->folders.devs = platform::Utf8ToUtf16(dir.Path());
    manager->record.snmpScan = 1;
    LinkedDeviceRow row;
    row.deviceKey = kKey;
    const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x09};
    std::memcpy(row.mac, mac, sizeof mac);
    row.octets[0] = 198;
    row.octets[1] = 19;
    row.octets[3] = 9;
    row.osType = 1;
    manager->tables.linked.rows.push_back(row);
  }
  template <typename W>
  static W* Control(DialogControls& controls, int id) {
    return qobject_cast<W*>(controls.Widget(id));
  }
  std::string NameFile() const { return dir.File("02-00-00-00-00-09.name.dev"); }
  std::string MailFile() const { return dir.File("02-00-00-00-00-09.mail.srv"); }

  testing::TempDir dir;
  testing::FakeManagerUi ui;
  std::unique_ptr<Manager> manager;
};

TEST_F(DeviceDialogFixture, BoxesEnableTheirSettingsAndConfirmingWritesTheRecord) {
  DeviceSettingsDialog dialog(*manager, ui, nullptr, kKey);
  ASSERT_TRUE(dialog.Opened());
  DialogControls& controls = dialog.Controls();
  EXPECT_EQ(Control<QLabel>(controls, kDevAddress)->text(), QStringLiteral("198.19.0.9"));
  auto* serverSearch = Control<QCheckBox>(controls, kDevServerSearch);
  EXPECT_FALSE(serverSearch->isEnabled());
  Control<QCheckBox>(controls, kDevServer)->setChecked(true);
  EXPECT_TRUE(serverSearch->isEnabled());
  serverSearch->setChecked(true);
  EXPECT_TRUE(Control<QPushButton>(controls, kDevServerSettings)->isEnabled());
  Control<QCheckBox>(controls, kDevServer)->setChecked(false);
  EXPECT_FALSE(serverSearch->isChecked());
  EXPECT_FALSE(Control<QPushButton>(controls, kDevServerSettings)->isEnabled());

  Control<QCheckBox>(controls, kDevHostResources)->setChecked(true);
  EXPECT_TRUE(Control<QComboBox>(controls, kDevDiskUnit)->isEnabled());
  Control<QComboBox>(controls, kDevDiskUnit)->setCurrentIndex(1);  // "1024KB"
  Control<QLineEdit>(controls, kDevAdministrator)->setText(QString(39, QLatin1Char('x')));
  EXPECT_FALSE(dialog.Confirm());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(Control<QLineEdit>(controls, kDevAdministrator)->text(), QString());
  EXPECT_FALSE(FileExists(NameFile()));

  Control<QLineEdit>(controls, kDevAdministrator)->setText(QStringLiteral("ops"));
  ASSERT_TRUE(dialog.Confirm());
  const std::string name = ReadWholeFile(NameFile());
  ASSERT_EQ(name.size(), 600u);
  EXPECT_EQ(name[11], 1);
  EXPECT_EQ(name[94], 1);
  EXPECT_EQ(std::string(name.data() + 224), "ops");
  // Collecting host resources keeps a mail settings file.
  EXPECT_EQ(ReadWholeFile(MailFile()).size(), 244u);
}

TEST_F(DeviceDialogFixture, ServerScanAndMailTextWorkOnTheWorkingCopy) {
  std::string name(600, '\0');
  name[10] = 0x03;
  WriteWholeFile(NameFile(), name);
  DeviceSettingsDialog dialog(*manager, ui, nullptr, kKey);
  ASSERT_TRUE(dialog.Opened());
  {
    ServerScanDialog scan(ui, &dialog, nullptr, dialog.Form());
    DialogControls& controls = scan.Controls();
    auto* http = Control<QCheckBox>(controls, kScanFtp + 4);
    EXPECT_FALSE(http->isEnabled());
    Control<QCheckBox>(controls, kScanOn)->setChecked(true);
    EXPECT_TRUE(http->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(controls, kScanPortFirst + 4)->isEnabled());
    http->setChecked(true);
    EXPECT_TRUE(Control<QLineEdit>(controls, kScanPortFirst + 4)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(controls, kScanPortFirst + 4)->text(), QStringLiteral("80"));
    Control<QCheckBox>(controls, kScanMail)->setChecked(true);
    Control<QCheckBox>(controls, kScanCustomMail)->setChecked(true);
    EXPECT_TRUE(Control<QPushButton>(controls, kScanMailText)->isEnabled());
    ASSERT_TRUE(scan.Confirm());
  }
  {
    MailTextDialog text(&dialog, dialog.Form(), 0);
    Control<QLineEdit>(text.Controls(), kMailTitle)->setText(QStringLiteral("停止"));
    Control<QPlainTextEdit>(text.Controls(), kMailBody)->setPlainText(QStringLiteral("a\nb"));
    text.Confirm();
  }
  // Nothing is written before the device dialog is confirmed.
  EXPECT_EQ(ReadWholeFile(NameFile()), name);
  ASSERT_TRUE(dialog.Confirm());
  EXPECT_EQ(ReadWholeFile(NameFile())[32], 1);
  const std::string mail = ReadWholeFile(MailFile());
  EXPECT_EQ(mail.substr(244), "$3,$" + platform::Utf16ToCp932(u"停止") + "$4,$a\r\nb$9,$");
}

// The server-check interval keeps its range in sight: "1" typed stays "1" until OK, which refuses
// it with a message that names 5..254 and shows the stored interval again, where "1" was stored as
// 5 without a word; the arrows stay within the range.
TEST_F(DeviceDialogFixture, AnIntervalTypedOutsideItsRangeIsRefusedNotChanged) {
  std::string name(600, '\0');
  name[7] = 1;
  name[10] = 0x03;
  name[125] = 30;
  WriteWholeFile(NameFile(), name);
  DeviceSettingsDialog dialog(*manager, ui, nullptr, kKey);
  ASSERT_TRUE(dialog.Opened());
  ServerScanDialog scan(ui, &dialog, nullptr, dialog.Form());
  auto* spin = Control<QSpinBox>(scan.Controls(), kScanInterval);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->text(), QStringLiteral("30"));
  spin->selectAll();
  QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
  QApplication::sendEvent(spin, &one);
  EXPECT_EQ(spin->text(), QStringLiteral("1"));
  EXPECT_FALSE(scan.Confirm());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, u"スキャン間隔は、5 ～ 254 分の範囲で入力して下さい。");
  EXPECT_EQ(spin->text(), QStringLiteral("30"));
  EXPECT_EQ(dialog.Form().image.serverScanMinutes, 30);

  spin->setValue(5);
  spin->stepDown();
  EXPECT_EQ(spin->value(), 5);
  spin->setValue(254);
  spin->stepUp();
  EXPECT_EQ(spin->value(), 254);
  ASSERT_TRUE(scan.Confirm());
  EXPECT_EQ(dialog.Form().image.serverScanMinutes, 254);
}

TEST_F(DeviceDialogFixture, ResourceWarningsShowTheSiteLevels) {
  manager->record.cpuThreshold = 70;
  std::string name(600, '\0');
  name[11] = 0x03;
  WriteWholeFile(NameFile(), name);
  DeviceSettingsDialog dialog(*manager, ui, nullptr, kKey);
  ASSERT_TRUE(dialog.Opened());
  ResourceWarningDialog warnings(*manager, ui, &dialog, nullptr, dialog.Form());
  DialogControls& controls = warnings.Controls();
  EXPECT_TRUE(Control<QCheckBox>(controls, kWarnCheck)->isChecked());
  EXPECT_EQ(Control<QLineEdit>(controls, kWarnCpu)->text(), QStringLiteral("70"));
  EXPECT_FALSE(Control<QLineEdit>(controls, kWarnCpu)->isEnabled());
  Control<QCheckBox>(controls, kWarnLevels)->setChecked(true);
  EXPECT_TRUE(Control<QLineEdit>(controls, kWarnCpu)->isEnabled());
  Control<QLineEdit>(controls, kWarnCpu)->setText(QStringLiteral("65"));
  ASSERT_TRUE(warnings.Confirm());
  ASSERT_TRUE(dialog.Confirm());
  const std::string stored = ReadWholeFile(NameFile());
  EXPECT_EQ(stored[11], 0x07);
  EXPECT_EQ(stored[88], 65);
}

TEST_F(DeviceDialogFixture, ADeviceThatLeftTheViewOpensNothing) {
  DialogParams params{static_cast<int32_t>(kKey + 1), 0, 0};
  EXPECT_EQ(RunDeviceSettings(*manager, ui, nullptr, params), kDialogCancelled);
  EXPECT_FALSE(manager->link.modalDialogFlag);
}

}  // namespace
}  // namespace kestrin
