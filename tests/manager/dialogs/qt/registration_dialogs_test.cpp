// The group, hub and move dialogs on the offscreen platform: their controls follow the core's
// rules as the user clicks, OK registers or shows the refusal and stays open, and the runners of
// the dialog table carry the ids out through the parameters.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>

#include "common/control_record.h"
#include "common/text_field.h"
#include "manager/dialogs/qt/address_edit.h"
#include "manager/dialogs/qt/group_name_dialog.h"
#include "manager/dialogs/qt/move_switch_dialog.h"
#include "manager/dialogs/qt/switch_alert_dialog.h"
#include "manager/dialogs/qt/switch_dialog.h"
#include "manager/manager.h"
#include "manager/panes/list_pane_core.h"
#include "manager/qt/dialog_table.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

class RegistrationDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    manager.folders.settings.project = platform::Utf8ToUtf16(dir.Path());
    manager.record = ControlRecordDefaults(1000);
  }

  SwitchSlot& AddSwitch(int g, const char* name) {
    GroupRecord& group = manager.record.groups[g];
    SwitchSlot& slot = group.switches[group.switchCount++];
    slot = SwitchSlotDefaults();
    slot.address[0] = 198;
    slot.address[1] = 18;
    slot.address[3] = static_cast<uint8_t>(slot.switchId + 1);
    slot.switchId = manager.record.nextSwitchId++;
    slot.snmpTimeout = 300;
    SetFieldText(slot.name, name);
    return slot;
  }

  static void Type(QWidget* control, const QString& text) {
    qobject_cast<QLineEdit*>(control)->setText(text);
  }

  testing::TempDir dir;
  testing::FakeManagerUi ui;
  Manager manager{ui};
};

TEST_F(RegistrationDialogsTest, NewGroupRegistersOrShowsWhyNot) {
  GroupNameDialog dialog(manager, ui, nullptr, false, 0);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新規分類グループの登録"));
  EXPECT_EQ(dialog.NameEdit()->maxLength(), 80);

  dialog.NameEdit()->setText(QStringLiteral("group2"));
  dialog.Apply();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kWarning);
  EXPECT_EQ(ui.boxes[0].text, u"入力されたグループ名は登録済みです。");
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.NameEdit()->text().isEmpty());
  EXPECT_EQ(manager.record.groupCount, 2);

  dialog.NameEdit()->setText(QStringLiteral("倉庫"));
  dialog.Apply();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(manager.record.groupCount, 3);
  EXPECT_EQ(platform::Cp932ToUtf16(FieldText(manager.record.groups[2].name)), u"倉庫");
}

TEST_F(RegistrationDialogsTest, RenameShowsTheNameAndPutsItBackWhenRefused) {
  GroupNameDialog dialog(manager, ui, nullptr, true, 2);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("既存分類グループの変更"));
  EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("Group2"));
  dialog.NameEdit()->setText(QStringLiteral("GROUP1"));
  dialog.Apply();
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("Group2"));
  dialog.NameEdit()->setText(QStringLiteral("Annex"));
  dialog.Apply();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_STREQ(manager.record.groups[1].name, "Annex");
}

TEST_F(RegistrationDialogsTest, HubDialogFollowsItsBoxesAndRegisters) {
  manager.record.snmpTimeout = 0;  // no default time-out: 3 seconds
  SwitchDialog dialog(manager, ui, nullptr, NewSwitchFormOpen(manager.record, -1, 2));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("スイッチングハブの登録"));
  auto* group = qobject_cast<QComboBox*>(dialog.Control(kSwitchGroupCombo));
  EXPECT_EQ(group->currentText(), QStringLiteral("Group2"));
  EXPECT_FALSE(group->isEnabled());
  EXPECT_FALSE(dialog.Control(kSwitchMask)->isEnabled());
  EXPECT_FALSE(dialog.Label(568)->isEnabled());
  EXPECT_FALSE(dialog.Control(kSwitchTrafficAlertBox)->isEnabled());
  EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.Control(kSwitchTimeoutEdit))->text(),
            QStringLiteral("3"));
  EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.Control(kSwitchReadCommunityEdit))->text(),
            QStringLiteral("quorly"));

  auto click = [&](int id) { qobject_cast<QAbstractButton*>(dialog.Control(id))->click(); };
  click(kSwitchVirtualBox);
  EXPECT_TRUE(dialog.Control(kSwitchMask)->isEnabled());
  EXPECT_FALSE(dialog.Control(kSwitchRetriesEdit)->isEnabled());
  EXPECT_FALSE(dialog.Label(566)->isEnabled());
  EXPECT_FALSE(dialog.Control(kSwitchTrafficBox)->isEnabled());
  click(kSwitchVirtualBox);
  click(kSwitchTrafficBox);
  EXPECT_TRUE(dialog.Control(kSwitchTrafficAlertBox)->isEnabled());
  EXPECT_FALSE(dialog.Control(kSwitchTrafficAlertButton)->isEnabled());
  click(kSwitchTrafficAlertBox);
  click(kSwitchHealthAlertBox);
  EXPECT_TRUE(dialog.Control(kSwitchTrafficAlertButton)->isEnabled());
  EXPECT_TRUE(dialog.Control(kSwitchHealthAlertButton)->isEnabled());

  // The health thresholds: CPU at 90 with mail; the temperature out of range stays off.
  dialog.EditAlerts(kSwitchHealthAlertButton, [](QDialog& shown) {
    auto& alerts = static_cast<SwitchAlertDialog&>(shown);
    EXPECT_EQ(alerts.windowTitle(), QStringLiteral("スイッチングハブ警告の設定"));
    EXPECT_FALSE(alerts.ItemEdit(1)->isEnabled());
    alerts.ItemBox(1)->click();
    EXPECT_TRUE(alerts.ItemEdit(1)->isEnabled());
    alerts.ItemEdit(1)->setText(QStringLiteral("90"));
    alerts.ItemBox(0)->click();
    alerts.ItemEdit(0)->setText(QStringLiteral("100"));
    alerts.MailBox()->click();
    alerts.Apply();
  });
  // The traffic thresholds: cancelled, nothing changes.
  dialog.EditAlerts(kSwitchTrafficAlertButton, [](QDialog& shown) {
    auto& alerts = static_cast<SwitchAlertDialog&>(shown);
    alerts.ItemBox(0)->click();
    alerts.reject();
  });

  Type(dialog.Control(kSwitchNameEdit), QStringLiteral("Core"));
  auto* address = static_cast<AddressEdit*>(dialog.Control(kSwitchAddress));
  const uint8_t bad[4] = {10, 255, 255, 255};
  address->SetOctets(bad);
  dialog.Apply();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, u"ブロードキャストアドレスを入力するのは誤りです。");
  EXPECT_EQ(address->Octet(0)->text(), QStringLiteral("0"));
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  const uint8_t good[4] = {198, 18, 0, 20};
  address->SetOctets(good);
  Type(dialog.Control(kSwitchRetriesEdit), QStringLiteral("1"));
  dialog.Apply();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.groupId, 2);
  EXPECT_EQ(dialog.switchId, 1);
  const SwitchSlot& slot = manager.record.groups[1].switches[0];
  EXPECT_EQ(slot.addressKey, 0xC6120014u);
  EXPECT_EQ(slot.snmpRetries, 1);
  EXPECT_EQ(slot.collectTraffic, 1);
  EXPECT_EQ(slot.alertEnables, 3);
  EXPECT_EQ(slot.statusAlertItems, 0x02);
  EXPECT_EQ(slot.cpuThreshold, 90);
  EXPECT_EQ(slot.temperatureThreshold, 50);
  EXPECT_EQ(slot.mailEnables, 1);
  EXPECT_EQ(slot.trafficAlertItems, 0);
}

TEST_F(RegistrationDialogsTest, AddressOctetsTakeNoValueAbove255) {
  // An octet over 255 is refused as it is typed: "192.168.1.300" can never be read back as
  // 192.168.1.255, and neither a blank nor a sign gets into an octet.
  AddressEdit address;
  struct Case {
    const char* typed;
    const char* shown;
    uint8_t octet;
  } cases[] = {{"300", "30", 30}, {"256", "25", 25}, {"255", "255", 255},
               {" 10", "10", 10}, {"+7", "7", 7},    {"-1", "1", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* octet = address.Octet(3);
    octet->clear();
    for (const char* key = c.typed; *key != '\0'; ++key) octet->insert(QString(QChar(*key)));
    EXPECT_EQ(octet->text(), QString::fromLatin1(c.shown));
    uint8_t octets[4] = {};
    address.Octets(octets);
    EXPECT_EQ(octets[3], c.octet);
  }
}

// Keys as the keyboard sends them, each to the octet that has the focus.
void TypeKeys(AddressEdit& address, const QString& keys) {
  for (const QChar c : keys) {
    QWidget* target = address.focusWidget();
    ASSERT_NE(target, nullptr);
    const int key = c == u'.' ? Qt::Key_Period : Qt::Key_0 + (c.unicode() - u'0');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
  }
}

QString Shown(const AddressEdit& address) {
  QStringList octets;
  for (int i = 0; i < 4; ++i) octets << address.Octet(i)->text();
  return octets.join(u'.');
}

// An address types as it is written: "." moves to the next octet (also right after a full octet
// moved on by itself), and an octet showing "0" takes the first digit in place of the "0",
// whether it was entered by Tab (the "0" selected) or by a click (the cursor beside it).
TEST_F(RegistrationDialogsTest, AnAddressTypesAsItIsWritten) {
  const struct Case {
    const char* typed;
    const char* shown;
    bool clickedBeforeTheZero;
  } cases[] = {
      {"198.18.40.1", "198.18.40.1", false},     {"198.18.40.1", "198.18.40.1", true},
      {"10.0.0.1", "10.0.0.1", false},           {"198184", "198.184.0.0", true},
      {"255.255.255.0", "255.255.255.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    AddressEdit address;
    address.show();
    QLineEdit* first = address.Octet(0);
    first->setFocus();
    if (c.clickedBeforeTheZero) {
      first->deselect();
      first->setCursorPosition(0);
    } else {
      first->selectAll();
    }
    TypeKeys(address, QString::fromLatin1(c.typed));
    EXPECT_EQ(Shown(address), QString::fromLatin1(c.shown));
  }
}

// A dotted address pasted into any octet fills all four; a plain number is pasted into the octet;
// a text that is no address changes nothing.
TEST_F(RegistrationDialogsTest, APastedAddressFillsAllFourOctets) {
  AddressEdit address;
  address.show();
  QLineEdit* third = address.Octet(2);
  third->setFocus();
  third->selectAll();
  auto paste = [&](const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QWidget* target = address.focusWidget();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(target, &press);
  };
  paste(QStringLiteral("198.18.40.1"));
  EXPECT_EQ(Shown(address), QStringLiteral("198.18.40.1"));
  uint8_t octets[4] = {};
  address.Octets(octets);
  EXPECT_EQ(octets[0], 198);
  EXPECT_EQ(octets[3], 1);

  address.Octet(1)->setFocus();
  address.Octet(1)->selectAll();
  paste(QStringLiteral("42"));
  EXPECT_EQ(Shown(address), QStringLiteral("198.42.40.1"));
  EXPECT_FALSE(address.PasteAddress(QStringLiteral("198.18.40")));
  EXPECT_FALSE(address.PasteAddress(QStringLiteral("198.18.40.300")));
  EXPECT_EQ(Shown(address), QStringLiteral("198.42.40.1"));
}

TEST_F(RegistrationDialogsTest, UpdateDialogFixesGroupAndAddress) {
  const uint16_t id = AddSwitch(0, "Edge").switchId;
  SwitchForm form;
  uint16_t groupId = 0;
  ASSERT_TRUE(UpdateSwitchFormOpen(manager.record, id, form, groupId));
  SwitchDialog dialog(manager, ui, nullptr, form);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("スイッチングハブの更新"));
  EXPECT_EQ(qobject_cast<QPushButton*>(dialog.Control(kDialogOk))->text(),
            QStringLiteral("更新(&O)"));
  EXPECT_FALSE(dialog.Control(kSwitchAddress)->isEnabled());
  EXPECT_FALSE(dialog.Label(563)->isEnabled());
  EXPECT_FALSE(dialog.Label(562)->isEnabled());
  EXPECT_FALSE(dialog.Control(kSwitchVirtualBox)->isEnabled());
  EXPECT_TRUE(dialog.Control(kSwitchRetriesEdit)->isEnabled());
  Type(dialog.Control(kSwitchNameEdit), QStringLiteral("Edge West"));
  dialog.Apply();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_STREQ(manager.record.groups[0].switches[0].name, "Edge West");
  EXPECT_EQ(manager.record.nextSwitchId, 2);
}

TEST_F(RegistrationDialogsTest, MoveDialogOffersTheOtherGroups) {
  const uint16_t id = AddSwitch(0, "Edge").switchId;
  MoveSwitchForm form;
  ASSERT_TRUE(MoveSwitchOpen(manager.record, id, form));
  MoveSwitchDialog dialog(manager, nullptr, id, form);
  EXPECT_EQ(dialog.Source()->currentText(), QStringLiteral("Group1"));
  EXPECT_FALSE(dialog.Source()->isEnabled());
  ASSERT_EQ(dialog.Destination()->count(), 1);
  EXPECT_EQ(dialog.Destination()->itemText(0), QStringLiteral("Group2"));
  dialog.Apply();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.sourceGroupId, 1);
  EXPECT_EQ(dialog.destinationGroupId, 2);
  EXPECT_EQ(manager.record.groups[0].switchCount, 0);
  EXPECT_EQ(manager.record.groups[1].switches[0].switchId, id);
}

// Plays the user of the modal dialog the runner opens: `play` runs on it once it shows.
template <typename Dialog>
void WhenShown(const std::function<void(Dialog&)>& play) {
  QTimer::singleShot(0, [play] {
    auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    play(*dialog);
    // A refused or odd play must not leave the test waiting on the dialog.
    if (dialog->isVisible()) dialog->reject();
  });
}

TEST_F(RegistrationDialogsTest, RunnersCarryTheIdsOutAndHoldTheModalFlag) {
  ASSERT_NE(DialogRunnerFind(DialogId::kNewGroup), nullptr);
  ASSERT_NE(DialogRunnerFind(DialogId::kRenameGroup), nullptr);
  ASSERT_NE(DialogRunnerFind(DialogId::kMoveSwitch), nullptr);
  const DialogRunner runSwitch = DialogRunnerFind(DialogId::kNewSwitch);
  ASSERT_NE(runSwitch, nullptr);

  DialogParams params{-1, 1, 0};
  bool flagWhileOpen = false;
  WhenShown<SwitchDialog>([&](SwitchDialog& dialog) {
    flagWhileOpen = manager.link.modalDialogFlag;
    Type(dialog.Control(kSwitchNameEdit), QStringLiteral("Core"));
    const uint8_t address[4] = {198, 18, 0, 30};
    static_cast<AddressEdit*>(dialog.Control(kSwitchAddress))->SetOctets(address);
    dialog.Apply();
  });
  EXPECT_EQ(runSwitch(manager, ui, nullptr, params), kDialogOk);
  EXPECT_TRUE(flagWhileOpen);
  EXPECT_FALSE(manager.link.modalDialogFlag);
  EXPECT_EQ(params.first, 1);
  EXPECT_EQ(params.second, 1);

  // The same runner edits a hub: the group comes out in the first word.
  params = {kEditSwitchMode, 1, 0};
  WhenShown<SwitchDialog>([](SwitchDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(runSwitch(manager, ui, nullptr, params), kDialogCancelled);
  EXPECT_EQ(params.first, 1);

  params = {0, 1, 0};
  WhenShown<MoveSwitchDialog>([](MoveSwitchDialog& dialog) { dialog.Apply(); });
  EXPECT_EQ(DialogRunnerFind(DialogId::kMoveSwitch)(manager, ui, nullptr, params), kDialogOk);
  EXPECT_EQ(params.first, 1);
  EXPECT_EQ(params.second, 1);
  EXPECT_EQ(params.third, 2);
}

}  // namespace
}  // namespace kestrin
