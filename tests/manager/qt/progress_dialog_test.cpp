// The progress dialog on the offscreen platform: its place over the main window, its moving bar,
// the texts the engine's notices bring, and that only its own ending closes it.

#include "manager/qt/progress_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "common/mailslot_message.h"
#include "manager/link/engine_notice.h"
#include "manager/manager.h"
#include "manager/qt/main_window.h"
#include "manager/qt/progress_bar_widget.h"
#include "manager/qt/qt_manager_ui.h"
#include "platform/run_folder.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

MailslotMessage Notice(std::string_view code, std::string_view result) {
  MailslotMessage message{};
  MailslotCodeSet(message, code, result);
  return message;
}

TEST(ProgressDialogWindowTest, WatchesASearchToItsEndWithTheBarMoving) {
  testing::TestApplication();
  testing::TempDir dir;
  testing::ScopedEnv runFolder(platform::kRunFolderEnvVar, dir.File("run"));
  QtManagerUi ui;
  std::vector<std::u16string> boxes;
  ui.SetMessageSink([&](MessageKind, std::u16string_view text, MessageButtons) {
    boxes.emplace_back(text);
    return kAnswerOk;
  });
  Manager manager(ui);
  manager.layout = WindowLayoutDefaults();
  uint32_t error = 0;
  ASSERT_EQ(ui.CreateMainWindow(manager, -1, &error), 0);
  MainWindow* window = ui.Window();
  QApplication::processEvents();

  manager.link.engineStatus = kEnginePresent | kEngineReady | kEngineManualSearch;
  manager.link.searchWaitState = kWaitSearching;
  manager.link.searchDoneEvent.Create();
  manager.link.sharedMessageText = u"スイッチングハブ検索（手動）を実行中です。";

  bool looked = false;
  QTimer::singleShot(300, [&] {
    ProgressDialog* dialog = ui.OpenProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->TextLabel()->text(),
              QString::fromStdU16String(u"スイッチングハブ検索（手動）を実行中です。"));
    EXPECT_TRUE(dialog->StopButton()->isVisible());
    // Centred over the main window, 250 pixels below the top of its client area.
    const QRect owner = window->geometry();
    EXPECT_LE(std::abs(dialog->frameGeometry().center().x() - owner.center().x()), 1);
    EXPECT_EQ(dialog->frameGeometry().top(), owner.top() + 250);
    // The user cannot close it.
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    EngineNoticeApply(manager, Notice("S1M0", "52"));
  });
  QTimer::singleShot(900, [&] {
    ProgressDialog* dialog = ui.OpenProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->TextLabel()->text(),
              QString::fromStdU16String(u"取得デバイスの基本スキャンを実施しています。"));
    // The bar has moved: a blue run inside the grey.
    ProgressBarWidget* bar = dialog->Bar();
    const ProgressBarModel::Span span = bar->Model().Bar(bar->width());
    ASSERT_GT(span.right, span.left);
    const QImage picture = bar->grab().toImage();
    const QColor inside = picture.pixelColor((span.left + span.right) / 2, bar->height() / 2);
    EXPECT_GT(inside.blue(), inside.red() + 40);
    const QColor edge = picture.pixelColor(bar->width() - 1, bar->height() / 2);
    EXPECT_LT(std::abs(edge.red() - edge.blue()), 16);
    EXPECT_TRUE(dialog->grab().save(
        QString::fromStdString(testing::ArtifactPath("quenlo_progress_dialog.png"))));
    looked = true;
    EngineNoticeApply(manager, Notice("S5M0", "60"));
  });
  EXPECT_EQ(ui.RunProgressDialog(manager, kProgressWatchSearch), kProgressDone);
  EXPECT_TRUE(looked);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ui.OpenProgressDialog(), nullptr);
  EXPECT_EQ(manager.link.searchWaitState, kWaitNone);
}

// The dialog's texts are in the dialog font of 9 points (12 pixels on a 96-dpi screen), not in a
// font squeezed into a 9-pixel cell.
TEST(ProgressDialogWindowTest, ItsTextsAreInTheNinePointDialogFont) {
  testing::TestApplication();
  testing::TempDir dir;
  testing::ScopedEnv runFolder(platform::kRunFolderEnvVar, dir.File("run"));
  QtManagerUi ui;
  Manager manager(ui);
  ProgressDialog dialog(manager, ui, kProgressWatchSearch, nullptr);
  for (const QFont& font : {dialog.font(), dialog.TextLabel()->font()}) {
    EXPECT_EQ(font.family(), QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(font.pointSize(), 9);
    EXPECT_EQ(QFontInfo(font).pixelSize(), 9 * dialog.logicalDpiY() / 72);
  }
}

}  // namespace
}  // namespace kestrin
