// The white-list and administrator-list dialogs on the offscreen platform: choosing, clearing and
// saving the white-list path; editing administrator names in place, the refusal shown after the
// editor closed, and saving only when the list may be saved.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <cstring>

#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/text_field.h"
#include "manager/command_ids.h"
#include "manager/dialogs/qt/admin_list_dialog.h"
#include "manager/dialogs/qt/white_list_dialog.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

class ListDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    ASSERT_EQ(::mkdir(dir.File("Devs").c_str(), 0700), 0);
    manager.folders.settings.install = platform::Utf8ToUtf16(dir.Path());
    manager.folders.devs = platform::Utf8ToUtf16(dir.File("Devs"));
    manager.record = ControlRecordDefaults(1000);
    manager.view.selectedSwitchId = 4;
  }

  // One device of hub 4 found by search 700, with its administrator.
  void StoreDevice(const char* admin) {
    DeviceListRecord device{};
    device.deviceId = 31;
    device.registeredAt = 700;
    device.groupId = 1;
    device.switchNumber = 4;
    const uint8_t mac[6] = {0x00, 0x00, 0x5E, 0x00, 0x53, 0x31};
    std::memcpy(device.mac, mac, 6);
    SetFieldText(device.addressText, "198.18.0.31");
    testing::WriteWholeFile(dir.File("device_list.all"),
                            std::string(reinterpret_cast<const char*>(&device), sizeof device));
    DeviceNameRecord names{};
    names.serverInfoState = 1;
    SetFieldText(names.administratorName, admin);
    testing::WriteWholeFile(NameDev(),
                            std::string(reinterpret_cast<const char*>(&names), sizeof names));
  }
  std::string NameDev() { return dir.File("Devs/00-00-5E-00-53-31.name.dev"); }
  std::string StoredAdmin() {
    const std::string record = testing::ReadWholeFile(NameDev());
    return std::string(record.c_str() + 224);
  }

  testing::TempDir dir;
  testing::FakeManagerUi ui;
  Manager manager{ui};
};

TEST_F(ListDialogsTest, WhiteListChoosesClearsAndSaves) {
  testing::WriteWholeFile(dir.File("white.txt"), "00-00-5E-00-53-01\r\n");
  testing::WriteWholeFile(dir.File("empty.txt"), "");
  WhiteListDialog dialog(manager, ui, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ホワイトリストの登録"));
  EXPECT_TRUE(dialog.PathEdit()->isReadOnly());
  EXPECT_TRUE(dialog.PathEdit()->text().isEmpty());

  QString startedIn = QStringLiteral("unset");
  QString answer = QString::fromStdString(dir.File("empty.txt"));
  dialog.SetChooser([&](const QString& start) {
    startedIn = start;
    return answer;
  });
  dialog.Choose();
  EXPECT_TRUE(startedIn.isEmpty());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, u"空ファイルを選択する事は出来ません。");
  EXPECT_TRUE(dialog.PathEdit()->text().isEmpty());

  answer = QString::fromStdString(dir.File("white.txt"));
  dialog.Choose();
  EXPECT_EQ(dialog.PathEdit()->text(), answer);
  dialog.Choose();
  EXPECT_EQ(startedIn, QString::fromStdString(dir.Path()));

  dialog.Apply();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(ui.enabled[IDM_APPLY_WHITE_LIST]);
  EXPECT_EQ(std::string(testing::ReadWholeFile(dir.File("white.list")).c_str()),
            dir.File("white.txt"));

  WhiteListDialog again(manager, ui, nullptr);
  EXPECT_EQ(again.PathEdit()->text(), answer);
  again.Clear();
  again.Apply();
  EXPECT_FALSE(ui.enabled[IDM_APPLY_WHITE_LIST]);
  EXPECT_FALSE(testing::FileExists(dir.File("white.list")));
}

// The white list's own chooser: an open dialog over every file, its filter named in Japanese.
TEST_F(ListDialogsTest, WhiteListFileDialogOffersEveryFileInJapanese) {
  WhiteListDialog dialog(manager, ui, nullptr);
  QStringList filters;
  QTimer answer;  // gone with the test, should no dialog ever show
  answer.setSingleShot(true);
  QObject::connect(&answer, &QTimer::timeout, [&filters] {
    auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (auto* files = qobject_cast<QFileDialog*>(shown)) filters = files->nameFilters();
    if (shown != nullptr) shown->reject();
  });
  answer.start(0);
  dialog.Choose();
  EXPECT_EQ(filters, QStringList{QStringLiteral("すべてのファイル (*)")});
  EXPECT_TRUE(dialog.PathEdit()->text().isEmpty());
}

TEST_F(ListDialogsTest, AdministratorNamesAreEditedAndSaved) {
  StoreDevice("Sato");
  AdminListDialog dialog(manager, ui, nullptr, DialogParams{0, 0, 0});
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("管理者情報の登録"));
  QTableWidget* table = dialog.Table();
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("管理者名"));
  EXPECT_EQ(table->horizontalHeaderItem(5)->text(), QStringLiteral("ネットワークホスト名"));
  EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("00:00:5E:00:53:31"));
  // Hub 4 is not registered; its group is.
  EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Group1"));
  EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("-----"));
  EXPECT_TRUE(table->item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(table->item(0, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(dialog.SaveButton()->isEnabled());

  dialog.NameEdited(0, QString(39, QLatin1Char('x')));
  EXPECT_TRUE(ui.boxes.empty());  // said after the editor closed
  QApplication::processEvents();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, u"管理者名は、38 文字数（半角文字数）以内に収めて下さい。");
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Sato"));

  dialog.NameEdited(0, QStringLiteral("佐藤"));
  dialog.Save();
  EXPECT_EQ(dialog.result(), kDialogOk);
  EXPECT_EQ(StoredAdmin(), platform::Utf16ToCp932(u"佐藤"));
}

TEST_F(ListDialogsTest, SearchHistoryListIsReadOnly) {
  StoreDevice("Sato");
  AdminListDialog dialog(manager, ui, nullptr, DialogParams{700, 0, 0});
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("検索履歴 - 全新規デバイス"));
  ASSERT_EQ(dialog.Table()->rowCount(), 1);
  EXPECT_FALSE(dialog.Table()->item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(dialog.SaveButton()->isEnabled());
  EXPECT_EQ(dialog.Table()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

}  // namespace
}  // namespace kestrin
