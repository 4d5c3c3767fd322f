// The keys of the dialogs' labels: every label whose text names a key (Alt and the letter after
// "&") gives the focus to a control that takes it, and in the hub dialog the address and the mask
// take the focus, and what is typed, from their labels' keys.

#include "tests/manager/qt/label_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "common/mail_template.h"
#include "manager/dialogs/move_switch.h"
#include "manager/dialogs/qt/address_edit.h"
#include "manager/dialogs/qt/admin_list_dialog.h"
#include "manager/dialogs/qt/device_detail_dialog.h"
#include "manager/dialogs/qt/device_settings_dialogs.h"
#include "manager/dialogs/qt/group_name_dialog.h"
#include "manager/dialogs/qt/move_switch_dialog.h"
#include "manager/dialogs/qt/port_mail_dialogs.h"
#include "manager/dialogs/qt/printer_ups_detail_dialog.h"
#include "manager/dialogs/qt/resource_info_dialog.h"
#include "manager/dialogs/qt/search_sheet_dialog.h"
#include "manager/dialogs/qt/settings_file_dialogs.h"
#include "manager/dialogs/qt/switch_alert_dialog.h"
#include "manager/dialogs/qt/switch_detail_dialog.h"
#include "manager/dialogs/qt/switch_dialog.h"
#include "manager/dialogs/qt/white_list_dialog.h"
#include "manager/dialogs/search_sheet.h"
#include "manager/manager.h"
#include "tests/manager/dialogs/detail_fixture.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/manager/qt/qt_test_environment.h"

namespace kestrin {
namespace {

class LabelKeysTest : public ::testing::Test {
 protected:
  LabelKeysTest() : manager(ui) {
    testing::TestApplication();
    manager.record = ControlRecordDefaults(1000);
    manager.record.snmpScan = 1;
    manager.folders.settings.install = f.sources.devsFolder;
    manager.folders.settings.project = f.sources.devsFolder;
    manager.folders.devs = f.sources.devsFolder;
    manager.folders.settings.applicationLog = f.sources.applicationLogFolder;
    f.row.deviceKey = 41;
    f.row.osType = 1;
    manager.tables.linked.rows.push_back(f.row);
    GroupRecord& group = manager.record.groups[0];
    SwitchSlot& slot = group.switches[group.switchCount++];
    slot = SwitchSlotDefaults();
    slot.switchId = manager.record.nextSwitchId++;
    slot.address[0] = 198;
    slot.address[1] = 18;
    slot.address[3] = 1;
    switchId = slot.switchId;
  }

  testing::DetailFixture f;
  testing::FakeManagerUi ui;
  Manager manager;
  uint16_t switchId = 0;
};

TEST_F(LabelKeysTest, EveryLabelKeyGivesTheFocusToAControl) {
  SearchSheet sheet;
  SearchSheetOpen(manager, sheet);
  SwitchEditBuffer buffer{};
  MailTemplate mail{};
  ControlRecord copy = manager.record;
  SwitchStatusRow hub;
  MoveSwitchForm moveForm;
  ASSERT_TRUE(MoveSwitchOpen(manager.record, switchId, moveForm));
  DeviceSettingsDialog deviceSettings(manager, ui, nullptr, f.row.deviceKey);
  ASSERT_TRUE(deviceSettings.Opened());
  SwitchForm update;
  uint16_t groupId = 0;
  ASSERT_TRUE(UpdateSwitchFormOpen(manager.record, switchId, update, groupId));

  using Make = std::function<std::unique_ptr<QWidget>()>;
  const struct {
    const char* name;
    Make make;
  } dialogs[] = {
      {"new group",
       [&] { return std::make_unique<GroupNameDialog>(manager, ui, nullptr, false, 0); }},
      {"rename group",
       [&] { return std::make_unique<GroupNameDialog>(manager, ui, nullptr, true, 1); }},
      {"new hub",
       [&] {
         return std::make_unique<SwitchDialog>(manager, ui, nullptr,
                                               NewSwitchFormOpen(manager.record, 0, 0));
       }},
      {"hub update", [&] { return std::make_unique<SwitchDialog>(manager, ui, nullptr, update); }},
      {"health alerts",
       [&] { return std::make_unique<SwitchAlertDialog>(AlertKind::kHealth, buffer, nullptr); }},
      {"traffic alerts",
       [&] { return std::make_unique<SwitchAlertDialog>(AlertKind::kTraffic, buffer, nullptr); }},
      {"move hub",
       [&] { return std::make_unique<MoveSwitchDialog>(manager, nullptr, switchId, moveForm); }},
      {"white list", [&] { return std::make_unique<WhiteListDialog>(manager, ui, nullptr); }},
      {"administrators",
       [&] {
         return std::make_unique<AdminListDialog>(manager, ui, nullptr, DialogParams{0, 0, 0});
       }},
      {"search conditions",
       [&] { return std::make_unique<SearchSheetDialog>(manager, ui, sheet, nullptr); }},
      {"port scan", [&] { return std::make_unique<PortScanDialog>(copy, nullptr); }},
      {"mail text",
       [&] {
         return std::make_unique<MailTemplateDialog>(MailTemplateKind::kNewAlerts, mail, nullptr);
       }},
      {"mail environment", [&] { return std::make_unique<AlertEnvDialog>(manager, ui, nullptr); }},
      {"history deletion",
       [&] { return std::make_unique<HistoryDeleteDialog>(manager, ui, nullptr); }},
      {"report schedule",
       [&] { return std::make_unique<ReportScheduleDialog>(manager, ui, nullptr); }},
      {"server scan",
       [&] {
         return std::make_unique<ServerScanDialog>(ui, &deviceSettings, nullptr,
                                                   deviceSettings.Form());
       }},
      {"resource warnings",
       [&] {
         return std::make_unique<ResourceWarningDialog>(manager, ui, &deviceSettings, nullptr,
                                                        deviceSettings.Form());
       }},
      {"device mail text",
       [&] { return std::make_unique<MailTextDialog>(&deviceSettings, deviceSettings.Form(), 0); }},
      {"device details",
       [&] { return std::make_unique<DeviceDetailDialog>(manager, f.row, nullptr); }},
      {"printer details",
       [&] { return std::make_unique<PrinterUpsDetailDialog>(manager, f.row, nullptr); }},
      {"hub details", [&] { return std::make_unique<SwitchDetailDialog>(manager, hub, nullptr); }},
      {"host resources",
       [&] { return std::make_unique<ResourceInfoDialog>(manager, f.row, nullptr); }},
  };
  EXPECT_TRUE(testing::LabelKeysGoingNowhere(deviceSettings).isEmpty())
      << testing::LabelKeysGoingNowhere(deviceSettings).join(u' ').toStdString();
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog.name);
    const std::unique_ptr<QWidget> shown = dialog.make();
    const QStringList nowhere = testing::LabelKeysGoingNowhere(*shown);
    EXPECT_TRUE(nowhere.isEmpty()) << nowhere.join(u' ').toStdString();
  }
}

// Alt+I from the name puts the focus into the address, where the digits typed then go; with the
// hub virtual, Alt+M does the same for the mask.
TEST_F(LabelKeysTest, HubAddressAndMaskTakeTheFocusFromTheirKeys) {
  SwitchDialog dialog(manager, ui, nullptr, NewSwitchFormOpen(manager.record, 0, 0));
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* name = qobject_cast<QLineEdit*>(dialog.Control(kSwitchNameEdit));
  name->setText(QStringLiteral("Core"));
  name->setFocus();

  QTest::keyClick(&dialog, Qt::Key_I, Qt::AltModifier);
  auto* address = static_cast<AddressEdit*>(dialog.Control(kSwitchAddress));
  EXPECT_EQ(QApplication::focusWidget(), address->Octet(0));
  for (const char key : std::string("198.18.0.7")) {
    QTest::keyClick(QApplication::focusWidget(), key);
  }
  uint8_t octets[4] = {};
  address->Octets(octets);
  EXPECT_EQ(octets[0], 198);
  EXPECT_EQ(octets[3], 7);
  EXPECT_EQ(name->text(), QStringLiteral("Core"));

  qobject_cast<QCheckBox*>(dialog.Control(kSwitchVirtualBox))->click();
  name->setFocus();
  QTest::keyClick(&dialog, Qt::Key_M, Qt::AltModifier);
  auto* mask = static_cast<AddressEdit*>(dialog.Control(kSwitchMask));
  EXPECT_EQ(QApplication::focusWidget(), mask->Octet(0));
}

}  // namespace
}  // namespace kestrin
