// The main window's frame on the offscreen platform: the smallest size, the splitters' limits and
// keys, the date bar, the lamp, the menus following the engine, the panes' focus, and a picture
// of the whole window with a Japanese menu open, left in the build tree.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "manager/command_ids.h"
#include "manager/link/init_instance.h"
#include "manager/manager.h"
#include "manager/pane_refresh.h"
#include "manager/qt/date_bar.h"
#include "manager/qt/engine_icons.h"
#include "manager/qt/info_pane.h"
#include "manager/qt/list_pane.h"
#include "manager/qt/main_window.h"
#include "manager/qt/pane_splitter.h"
#include "manager/qt/pane_tabs.h"
#include "manager/qt/qt_manager_ui.h"
#include "manager/qt/search_lamp.h"
#include "manager/qt/tree_pane.h"
#include "manager/window/frame_layout.h"
#include "platform/run_folder.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/manager/qt/started_manager.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

class MainWindowFrameTest : public testing::StartedManagerTest {
 protected:
  static void Key(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
  }
};

TEST_F(MainWindowFrameTest, TheWindowCannotBeMadeSmallerThan700By600) {
  EXPECT_EQ(window->minimumSize(), QSize(700, 600));
  window->resize(500, 400);
  QApplication::processEvents();
  EXPECT_EQ(window->size(), QSize(700, 600));

  // A splitter far to the right or low down makes the window's smallest size grow with it.
  window->resize(1200, 900);
  QApplication::processEvents();
  window->Sides()->MoveHandle(900);
  window->Right()->MoveHandle(640);
  QApplication::processEvents();
  EXPECT_EQ(window->minimumSize().width(), window->SplitterX() + 50);
  EXPECT_EQ(window->minimumSize().height(),
            window->SplitterY() + window->menuBar()->sizeHint().height() + 50);
}

TEST_F(MainWindowFrameTest, SplittersStopAtTheirMarginsAndMoveByTwoWithTheKeys) {
  window->resize(1000, 700);
  QApplication::processEvents();
  const int width = window->centralWidget()->width();
  const int height = window->centralWidget()->height();

  window->Sides()->MoveHandle(50);
  EXPECT_EQ(window->SplitterX(), VerticalSplitterClamp(50, width));
  EXPECT_EQ(window->SplitterX(), 200);
  window->Sides()->MoveHandle(width - 20);
  EXPECT_EQ(window->SplitterX(), width - 200);
  window->Right()->MoveHandle(0);
  EXPECT_EQ(window->SplitterY(), kClientTop + 160);
  window->Right()->MoveHandle(height);
  EXPECT_EQ(window->SplitterY(), height - 160);

  window->Sides()->MoveHandle(400);
  PaneSplitterHandle* handle = window->Sides()->Handle();
  handle->setFocus();
  Key(handle, Qt::Key_Right);
  EXPECT_EQ(window->SplitterX(), 402);
  Key(handle, Qt::Key_Left);
  Key(handle, Qt::Key_Left);
  Key(handle, Qt::Key_Up);  // not this splitter's direction
  EXPECT_EQ(window->SplitterX(), 398);
  EXPECT_EQ(manager->view.splitterX, 398);

  window->Right()->MoveHandle(300);
  const int y = window->SplitterY();
  Key(window->Right()->Handle(), Qt::Key_Down);
  EXPECT_EQ(window->SplitterY(), y + 2);
}

TEST_F(MainWindowFrameTest, TheDateBarSetsTheRecordAndStepsTheDay) {
  DateBar* dates = window->Dates();
  EXPECT_TRUE(dates->CaseBox()->isChecked());  // names compared with case at first start
  EXPECT_FALSE(dates->UpdateDateBox()->isChecked());
  dates->CaseBox()->click();
  EXPECT_EQ(manager->record.nameCompare, '1');
  dates->UpdateDateBox()->click();
  EXPECT_EQ(manager->record.listDate, '1');
  EXPECT_EQ(window->List()->DateColumnTitle(), QString::fromStdU16String(u"更新日付"));
  EXPECT_EQ(window->Info()->DateColumnTitle(), QString::fromStdU16String(u"更新日付"));

  dates->Picker()->setDate(QDate(2024, 3, 31));
  EXPECT_EQ(manager->dateFilter.day, 31);
  dates->StepButton(1)->click();  // "<<"
  EXPECT_EQ(dates->Picker()->date(), QDate(2024, 2, 29));
  EXPECT_EQ(manager->dateFilter.month, 2);
  EXPECT_EQ(manager->dateFilter.day, 29);
  dates->StepButton(3)->click();  // ">"
  EXPECT_EQ(dates->Picker()->date(), QDate(2024, 3, 1));
  EXPECT_EQ(dates->StepButton(0)->toolTip(), QString::fromStdU16String(u"１日前"));
}

TEST_F(MainWindowFrameTest, TheLampTurnsOnlyWhileASearchRuns) {
  SearchLamp* lamp = window->Lamp();
  EXPECT_FALSE(lamp->Running());
  window->SetSearchLamp(true);
  EXPECT_TRUE(lamp->Running());
  QElapsedTimer clock;
  clock.start();
  while (lamp->Frame() < 2 && clock.elapsed() < 5000) QApplication::processEvents();
  EXPECT_GE(lamp->Frame(), 2);
  // A second start does not start the turn again from frame 0.
  const int frame = lamp->Frame();
  window->SetSearchLamp(true);
  EXPECT_EQ(lamp->Frame(), frame);
  window->SetSearchLamp(false);
  EXPECT_FALSE(lamp->Running());
  EXPECT_EQ(lamp->Frame(), 0);
}

TEST_F(MainWindowFrameTest, MenusFollowTheEngineAndTheFocusedList) {
  EXPECT_FALSE(window->Action(IDM_START_SEARCH)->isEnabled());
  EXPECT_FALSE(window->ToolbarAction(IDM_START_SEARCH)->isEnabled());
  EXPECT_TRUE(window->Action(IDM_START_ENGINE)->isEnabled());
  EXPECT_FALSE(window->NewDevicesMenu()->menuAction()->isEnabled());

  manager->link.engineStatus = kEnginePresent | kEngineReady;
  window->UpdateMenus(kMenuUpdateNow);
  window->ShowEngineState();
  EXPECT_TRUE(window->Action(IDM_START_SEARCH)->isEnabled());
  EXPECT_TRUE(window->ToolbarAction(IDM_START_SEARCH)->isEnabled());
  EXPECT_FALSE(window->Action(IDM_START_ENGINE)->isEnabled());
  EXPECT_TRUE(window->Action(IDM_WHITE_LIST)->isEnabled());
  EXPECT_EQ(window->Icons()->Status(), kEnginePresent | kEngineReady);

  // The delayed steps recompute after their waits.
  manager->link.engineStatus |= kEngineTimerSearch;
  window->UpdateMenus(5);
  EXPECT_TRUE(window->Action(IDM_START_SEARCH)->isEnabled());
  QElapsedTimer clock;
  clock.start();
  while (window->Action(IDM_START_SEARCH)->isEnabled() && clock.elapsed() < 5000) {
    QApplication::processEvents();
  }
  EXPECT_FALSE(window->Action(IDM_START_SEARCH)->isEnabled());

  // The alert list takes the focus: its flag is set, the others cleared.
  window->List()->ShowTab(kListTabAlerts);
  window->ActivatePane(Pane::kList, true);
  EXPECT_EQ(manager->view.listFocus[kFocusAlertList], 1);
  EXPECT_EQ(window->Focused(), FocusTarget::kList);
  window->ActivatePane(Pane::kTree, true);
  EXPECT_EQ(ListFocusCurrent(manager->view), kFocusNone);
  // The info pane shows the strip of the list pane's tab.
  EXPECT_TRUE(window->Info()->Strip(kListTabAlerts)->isVisibleTo(window->Info()));
  EXPECT_FALSE(window->Info()->Strip(kListTabSwitches)->isVisibleTo(window->Info()));
}

TEST_F(MainWindowFrameTest, ATabOfTheInfoStripActivatesItsWindow) {
  window->List()->ShowTab(kListTabSwitches);
  window->ActivatePane(Pane::kList, true);
  ASSERT_EQ(manager->view.listFocus[kFocusSwitchList], 1);
  InfoPane* info = window->Info();
  QTabBar* strip = info->Strip(kListTabSwitches);
  EXPECT_EQ(strip->height(), kInfoTabHeight);
  EXPECT_EQ(window->List()->Tabs()->height(), kListTabHeight);

  strip->setCurrentIndex(1);
  EXPECT_EQ(manager->view.infoTabs[kListTabSwitches], 1u);
  EXPECT_EQ(info->CurrentWindow(), kInfoSwitchHistory);
  EXPECT_EQ(window->Focused(), FocusTarget::kInfo);
  EXPECT_EQ(ListFocusCurrent(manager->view), kFocusHubHistory);

  // The message log is no list: no list keeps its flag.
  strip->setCurrentIndex(2);
  EXPECT_EQ(info->CurrentWindow(), kInfoMessageLog);
  EXPECT_EQ(ListFocusCurrent(manager->view), kFocusNone);

  strip->setCurrentIndex(0);
  EXPECT_EQ(ListFocusCurrent(manager->view), kFocusLinkedDevices);
  EXPECT_EQ(manager->view.infoTabs[kListTabSwitches], 0u);
}

TEST_F(MainWindowFrameTest, TabMovesThroughThePanesAndTheSiteCombo) {
  QShortcut* tab = nullptr;
  for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
    if (shortcut->key() == QKeySequence(Qt::Key_Tab)) tab = shortcut;
  }
  ASSERT_NE(tab, nullptr);
  window->ActivatePane(Pane::kInfo, true);
  Q_EMIT tab->activated();
  EXPECT_EQ(window->Focused(), FocusTarget::kSiteCombo);
  Q_EMIT tab->activated();
  EXPECT_EQ(window->Focused(), FocusTarget::kTree);
  Q_EMIT tab->activated();
  EXPECT_EQ(window->Focused(), FocusTarget::kList);
  // The site combo shows the site's name.
  EXPECT_EQ(window->SiteCombo()->currentText(), QStringLiteral("Local Kestrin"));
}

TEST_F(MainWindowFrameTest, AFullWindowWithAJapaneseMenuOpen) {
  window->resize(1000, 700);
  manager->link.engineStatus = kEnginePresent | kEngineReady;
  window->UpdateMenus(kMenuUpdateNow);
  window->ShowEngineState();
  window->SetSearchLamp(true);
  window->AppendMessageLog(u"検索エンジンが起動したことを知らせる、起動イベントを受信しました。",
                           kLogNormal);
  window->AppendMessageLog(u"スイッチングハブ検索の検索中にエラーが発生しました。", kLogError);
  QApplication::processEvents();

  QMenu* file = window->DropDown(0);
  const QRect item = window->menuBar()->actionGeometry(file->menuAction());
  file->popup(window->menuBar()->mapToGlobal(item.bottomLeft()));
  file->setActiveAction(window->Action(IDM_NEW_SWITCH));
  QApplication::processEvents();

  QImage shot = window->grab().toImage();
  {
    QPainter painter(&shot);
    painter.drawPixmap(window->mapFromGlobal(file->pos()), file->grab());
  }
  EXPECT_EQ(shot.size(), window->size());
  EXPECT_TRUE(
      shot.save(QString::fromStdString(testing::ArtifactPath("quenlo_main_window_menu.png"))));
  file->hide();
}

}  // namespace
}  // namespace kestrin
