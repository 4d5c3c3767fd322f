// Every text of the main menu and of the context menus, as the menus show it: each item holds the
// text of the command tables, and its whole label (and accelerator text) fits the place the item
// draws it in, so that no item loses its last characters.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QWidget>
#include <map>
#include <set>

#include "common/qt/file_dialog.h"
#include "manager/command_ids.h"
#include "manager/panes/pane_menus.h"
#include "manager/portmap/port_labels.h"
#include "manager/portmap/port_map_data.h"
#include "manager/portmap/qt/port_labels_view.h"
#include "manager/qt/main_menus.h"
#include "manager/qt/menu_style.h"
#include "manager/qt/pane_list.h"
#include "manager/qt/qt_manager_ui.h"
#include "tests/manager/qt/qt_test_environment.h"

namespace kestrin {
namespace {

QString Q(const char16_t* text) { return QString::fromStdU16String(text); }

// The main menu's texts by command.
const std::map<uint32_t, const char16_t*> kMainMenuTexts = {
    {5001, u"新規検索グループの登録(&G) ..."},
    {5002, u"新規スイッチングハブの登録(&N) ..."},
    {5003, u"ホワイトリストの登録(&W) ..."},
    {5004, u"キーワード検索(&K) ...\t  F3"},
    {5005, u"スイッチングハブ検索を開始(&S)\t  F4"},
    {5007, u"登録済みホワイトリストを適用(&R)"},
    {5008, u"ファイルに保存(&F)"},
    {5009, u"レポート出力のスケジュール設定(&S)"},
    {5010, u"Quillaneの取り出し(&W)"},
    {5011, u"稼動メッセージをクリア(&M)"},
    {5012, u"アプリケーションの終了(&X)"},
    {5021, u"選択デバイスを編集(&E) ..."},
    {5022, u"選択デバイスの詳細(&I) ..."},
    {5025, u"正常デバイスとして登録(&R)"},
    {5026, u"全て選択(&S)"},
    {5036, u"昇順(&U)"},
    {5037, u"降順(&K)"},
    {5044, u"昇順(&U)"},
    {5045, u"降順(&K)"},
    {5052, u"昇順(&U)"},
    {5053, u"降順(&K)"},
    {5054, u"IPセグメント分類ビューの表示ON/OFF(&P)    ON"},
    {5055, u"最新の情報に更新(&N)\t  F5"},
    {5061, u"検索条件の設定(&E) ...\t  F2"},
    {5062, u"警告通知の設定(&A) ..."},
    {5064, u"履歴データの削除設定(&Z) ..."},
    {5066, u"デバイス管理者の登録(&U) ..."},
    {5071, u"ネットワーク検索エンジンの起動(&R)"},
    {5072, u"ネットワーク検索エンジンの停止(&S)"},
    {5073, u" 1時間以内に検知した新規デバイス"},
    {5084, u" 7日以内に検知した新規デバイス"},
    {5091, u"ヘルプ目次(&H)\tF1"},
    {5092, u"ヘルプ検索(&I)"},
    {5093, u"困った時・判らない時(&Q)"},
    {5094, u"Velkarno ホームページを表示(&G)"},
    {5095, u"バージョン情報(&A) ..."},
};

// The drop-down menus and the sub-menus, by their texts.
const std::set<std::u16string> kMenuTitles = {
    u"ファイル(&F)",
    u"編集(&E)",
    u"表示(&V)",
    u"ツール/環境登録(&T)",
    u"ネットワーク検索エンジン/検索状況(&S)",
    u"ヘルプ(&H)",
    u"検知デバイスのレポート出力(&L)",
    u"リスト表示の並び順(&L)",
    u"登録スイッチングハブ(&S)",
    u"アラート端末(&A)",
    u"リンクデバイス(&D)",
    u"新規検知デバイスの情報を表示(&L)",
};

// The context menus' texts by command.
const std::map<uint32_t, const char16_t*> kPopupTexts = {
    {5502, u"分類グループ名の変更(&N)"},
    {5504, u"検索スイッチングハブの登録(&S)"},
    {5505, u"分類グループの削除(&D)"},
    {5511, u"本スイッチングハブの詳細情報を表示する"},
    {5512, u"本スイッチングハブのポートマップを表示する"},
    {5513, u"本スイッチングハブの設定情報を変更する"},
    {5515, u"本スイッチングハブの検知デバイスの一覧を出力する"},
    {5516, u"本スイッチングハブを別グループに移動する"},
    {5517, u"本スイッチングハブを削除する"},
    {5518, u"選択スキャンIDの新規デバイス一覧を表示する"},
    {5519, u"選択スキャンID + スイッチングハブの新規デバイス一覧を表示する"},
    {5521, u"正規デバイスに切り替える"},
    {5531, u"選択デバイスの詳細表示"},
    {5532, u"選択デバイスの詳細表示"},
    {5533, u"選択デバイスのオプション表示"},
    {5534, u"選択デバイスのS.M.A.R.T.情報を表示"},
    {5535, u"選択デバイスのオプション設定"},
    {5537, u"選択デバイスのコネクション表示"},
};

// The port map's menus: the selected label's two forms, and the information text's items.
const std::set<std::u16string> kPortMenuTexts = {
    u"本ポートを[Enable]に変更する", u"本ポートを[Disable]に変更する", u"差分表示に切り替えます",
    u"総量表示に切り替えます",       u"警告確認を有効にします",        u"警告確認を無効にします",
};

int TextWidth(const QFontMetrics& metrics, const QString& text) {
  return metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, text).width();
}

// Shows `menu` and checks that each item's label and accelerator text fit the item's text place.
// Returns its items (sub-menus included, separators not).
std::vector<QAction*> ShownItems(QMenu& menu) {
  menu.popup(QPoint(20, 20));
  QApplication::processEvents();
  std::vector<QAction*> items;
  const QFontMetrics metrics(menu.font());
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    items.push_back(action);
    const QString text = action->text();
    SCOPED_TRACE(text.toStdString());
    const qsizetype tab = text.indexOf(u'\t');
    const QString label = tab < 0 ? text : text.left(tab);
    const QString accelerator = tab < 0 ? QString() : text.mid(tab + 1);
    const QRect place = MenuItemTextRect(menu.actionGeometry(action));
    int needed = TextWidth(metrics, label);
    if (!accelerator.isEmpty()) needed += TextWidth(metrics, accelerator);
    EXPECT_GE(place.width(), needed);
    EXPECT_GT(place.width(), 0);
  }
  menu.hide();
  return items;
}

class MenuTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
};

TEST_F(MenuTextsTest, TheMainMenuShowsEveryTextWhole) {
  QWidget window;
  QMenuBar bar(&window);
  const MainMenus menus = BuildMainMenus(&bar, &window, [](uint32_t) {});
  std::set<uint32_t> compared;
  std::set<std::u16string> titles;
  // Walks the menu bar's menus and every sub-menu below them.
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    titles.insert(menu->title().toStdU16String());
    for (QAction* action : ShownItems(*menu)) {
      if (action->menu() != nullptr) {
        walk(action->menu());
        continue;
      }
      const auto found = std::find_if(menus.actions.begin(), menus.actions.end(),
                                      [action](const auto& item) { return item.second == action; });
      ASSERT_NE(found, menus.actions.end());
      const auto expected = kMainMenuTexts.find(found->first);
      if (expected == kMainMenuTexts.end()) continue;  // a sort column or a new-device period
      EXPECT_EQ(action->text(), Q(expected->second)) << found->first;
      compared.insert(found->first);
    }
  };
  for (QMenu* menu : menus.dropDowns) {
    ASSERT_NE(menu, nullptr);
    walk(menu);
  }
  EXPECT_EQ(compared.size(), kMainMenuTexts.size());
  EXPECT_EQ(titles, kMenuTitles);
}

TEST_F(MenuTextsTest, TheContextMenusShowEveryTextWhole) {
  DeviceMenuState printer;
  printer.printerOrUps = true;
  const std::vector<std::vector<PopupItem>> menus = {
      GroupTreeMenu(true, true), SwitchListMenu(false, false, false), HistoryListMenu(false),
      AlertListMenu(false),      DeviceListMenu(DeviceMenuState{}),   DeviceListMenu(printer),
      ScanDetailMenu(false),
  };
  std::set<uint32_t> compared;
  for (const std::vector<PopupItem>& items : menus) {
    QMenu menu;
    FillPopupMenu(menu, items);
    for (QAction* action : ShownItems(menu)) {
      const uint32_t command = action->data().toUInt();
      const auto expected = kPopupTexts.find(command);
      ASSERT_NE(expected, kPopupTexts.end()) << command;
      EXPECT_EQ(action->text(), Q(expected->second)) << command;
      compared.insert(command);
    }
  }
  EXPECT_EQ(compared.size(), kPopupTexts.size());
}

TEST_F(MenuTextsTest, ThePortMapMenusShowEveryTextWhole) {
  std::vector<std::vector<PortMenuItem>> menus = {
      {PortStateMenuOf(kPortStateUp).item},
      {PortStateMenuOf(kPortStateDown).item},
  };
  for (uint32_t mode : {0u, 1u}) {
    for (uint8_t alertCheck : {uint8_t{0}, uint8_t{1}}) {
      menus.push_back(PortInfoMenuOf(mode, true, alertCheck));
    }
  }
  std::set<std::u16string> shown;
  for (const std::vector<PortMenuItem>& items : menus) {
    QMenu menu;
    PortMenuFill(menu, items);
    for (QAction* action : ShownItems(menu)) shown.insert(action->text().toStdU16String());
  }
  EXPECT_EQ(shown, kPortMenuTexts);
}

// The boxes and file dialogs Qt makes speak the manager's language: no English button or label
// among the Japanese texts.
TEST(StandardDialogTextsTest, BoxButtonsAndFileDialogLabelsAreJapanese) {
  testing::TestApplication();
  const std::unique_ptr<QMessageBox> question =
      MessageBoxMake(MessageKind::kConfirm, u"消しますか？", MessageButtons::kYesNo, nullptr);
  EXPECT_EQ(question->windowTitle(), QStringLiteral("Confirm-Message"));
  EXPECT_EQ(question->button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
  EXPECT_EQ(question->button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
  const std::unique_ptr<QMessageBox> warning =
      MessageBoxMake(MessageKind::kWarning, u"注意", MessageButtons::kOk, nullptr);
  EXPECT_EQ(warning->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));

  for (const bool save : {true, false}) {
    SCOPED_TRACE(save);
    QFileDialog dialog(nullptr, QStringLiteral("検知済みデバイスリストの保存"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    FileDialogLabelsName(dialog);
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QStringLiteral("ファイルの場所(&I):"));
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), QStringLiteral("ファイル名(&N):"));
    EXPECT_EQ(dialog.labelText(QFileDialog::FileType), QStringLiteral("ファイルの種類(&T):"));
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept),
              save ? QStringLiteral("保存(&S)") : QStringLiteral("開く(&O)"));
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QStringLiteral("キャンセル"));
  }
}

}  // namespace
}  // namespace kestrin
