// The tree pane on the offscreen platform, in a manager started as quenlo starts: its nodes, the
// segment view switched from the menu, a choice by hand, the in-place rename's field, the group
// menu with its node standing out, and a screenshot left in the build tree.

#include "manager/qt/tree_pane.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <cstring>

#include "manager/command_ids.h"
#include "manager/manager.h"
#include "manager/panes/tree_pane.h"
#include "manager/qt/main_window.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/manager/qt/started_manager.h"

namespace kestrin {
namespace {

QString Text(const char16_t* text) { return QString::fromStdU16String(text); }

class TreePaneQtTest : public testing::StartedManagerTest {
 protected:
  void SetUp() override {
    StartedManagerTest::SetUp();
    if (HasFatalFailure()) return;
    ui.SetMessageSink([this](MessageKind, std::u16string_view text, MessageButtons) {
      boxes.emplace_back(text);
      return kAnswerOk;
    });
    // Two hubs of one class C network in Group1, a class B hub in Group2.
    AddSwitch(0, {192, 168, 1, 10});
    AddSwitch(0, {192, 168, 1, 20});
    AddSwitch(1, {172, 16, 5, 1});
    TreeChanged(*manager);
    Settle();
    pane = window->Tree();
    tree = pane->Tree();
  }

  void AddSwitch(int group, const uint8_t (&address)[4]) {
    GroupRecord& g = manager->record.groups[group];
    SwitchSlot& slot = g.switches[g.switchCount++];
    std::memcpy(slot.address, address, 4);
    slot.addressClass = address[0] < 128 ? 1 : address[0] < 192 ? 2 : 3;
    slot.switchId = manager->record.nextSwitchId++;
  }

  static void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  QTreeWidgetItem* Child(QTreeWidgetItem* parent, const char16_t* text) {
    for (int i = 0; i < parent->childCount(); ++i) {
      if (parent->child(i)->text(0) == Text(text)) return parent->child(i);
    }
    return nullptr;
  }

  std::vector<std::u16string> boxes;
  TreePane* pane = nullptr;
  QTreeWidget* tree = nullptr;
};

TEST_F(TreePaneQtTest, TheSiteHoldsItsGroupsAndTheSegmentViewFollowsTheMenu) {
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0), "Local Kestrin");
  EXPECT_FALSE(root->isExpanded());
  ASSERT_EQ(root->childCount(), 1);
  QTreeWidgetItem* groups = Child(root, u"Group Tree");
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->childCount(), 2);
  EXPECT_EQ(groups->child(0)->text(0), "Name [Group1]");
  EXPECT_EQ(groups->child(1)->text(0), "Name [Group2]");
  EXPECT_TRUE(groups->child(0)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(groups->flags() & Qt::ItemIsEditable);

  // The view menu's item turns the segment view on: the segments appear, opened.
  QAction* segmentView = window->Action(IDM_SEGMENT_VIEW);
  ASSERT_NE(segmentView, nullptr);
  segmentView->trigger();
  Settle();
  root = tree->topLevelItem(0);  // the nodes were made anew
  QTreeWidgetItem* segments = Child(root, u"NetAddr Tree");
  ASSERT_NE(segments, nullptr);
  EXPECT_TRUE(segments->isExpanded());
  ASSERT_EQ(segments->childCount(), 2);
  EXPECT_EQ(segments->child(0)->text(0), "Segmen (172.16.0.0)");
  EXPECT_EQ(segments->child(1)->text(0), "Segmen (192.168.1.0)");
  EXPECT_TRUE(segmentView->text().endsWith("OFF"));

  // Choosing a segment by hand makes it the view.
  tree->setCurrentItem(segments->child(1));
  Settle();
  EXPECT_EQ(manager->view.treeViewMode, kViewSegment);
  EXPECT_EQ(manager->view.shownGroupId, 2);
  const QImage shot = window->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(testing::ArtifactPath("quenlo_tree_pane.png"))));

  // Off again: the segments go and the view is the root.
  segmentView->trigger();
  Settle();
  root = tree->topLevelItem(0);
  EXPECT_EQ(Child(root, u"NetAddr Tree"), nullptr);
  EXPECT_EQ(manager->view.treeViewMode, kViewRoot);
  EXPECT_EQ(tree->currentItem(), root);
  EXPECT_TRUE(segmentView->text().endsWith("ON"));
}

// A group registered while the user has the groups open shows among them; the tree is not closed.
TEST_F(TreePaneQtTest, ARegisteredGroupShowsInTheTreeAsTheUserOpenedIt) {
  QTreeWidgetItem* root = tree->topLevelItem(0);
  root->setExpanded(true);
  Child(root, u"Group Tree")->setExpanded(true);
  GroupRecord& added = manager->record.groups[manager->record.groupCount++];
  added.groupId = manager->record.nextGroupId++;
  std::strcpy(added.name, "Sales");
  TreeChanged(*manager);
  Settle();
  root = tree->topLevelItem(0);
  EXPECT_TRUE(root->isExpanded());
  QTreeWidgetItem* groups = Child(root, u"Group Tree");
  ASSERT_NE(groups, nullptr);
  EXPECT_TRUE(groups->isExpanded());
  EXPECT_NE(Child(groups, u"Name [Sales]"), nullptr);
}

TEST_F(TreePaneQtTest, RowsStandFourPixelsTallerThanAPlainTree) {
  QTreeWidget plain;
  plain.setFont(tree->font());
  auto* item = new QTreeWidgetItem(&plain);
  item->setText(0, "Name [Group1]");
  item->setIcon(0, tree->topLevelItem(0)->icon(0));
  plain.show();
  Settle();
  tree->expandAll();
  Settle();
  EXPECT_EQ(tree->visualItemRect(tree->topLevelItem(0)).height(),
            plain.visualItemRect(item).height() + 4);
}

TEST_F(TreePaneQtTest, TheInPlaceEditShowsTheBareNameAndTakesThirtyEightCharacters) {
  QTreeWidgetItem* group = pane->Node(kTreeGroupsData + 1);
  ASSERT_NE(group, nullptr);
  tree->scrollToItem(group);
  tree->editItem(group);
  Settle();
  auto* editor = tree->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "Group1");
  EXPECT_EQ(editor->maxLength(), 38);

  // Another group's name: refused with the rename dialog's message, the node keeps its name.
  boxes.clear();
  editor->setText("group2");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  Settle();
  EXPECT_EQ(group->text(0), "Name [Group1]");
  EXPECT_STREQ(manager->record.groups[0].name, "Group1");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], u"入力されたグループ名は登録済みです。");

  tree->editItem(group);
  Settle();
  editor = tree->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QString::fromStdU16String(u"営業部"));
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &again);
  Settle();
  EXPECT_EQ(group->text(0), QString::fromStdU16String(u"Name [営業部]"));
  EXPECT_STREQ(manager->record.groups[0].name, "\x89\x63\x8B\xC6\x95\x94");
}

TEST_F(TreePaneQtTest, TheGroupMenuNeedsTheEngineAndHighlightsItsNode) {
  QTreeWidgetItem* group = pane->Node(kTreeGroupsData + 2);
  ASSERT_NE(group, nullptr);
  tree->scrollToItem(group);
  Settle();
  const QRect rect = tree->visualItemRect(group);

  // Without the engine: message 2003, no menu.
  manager->link.engineStatus = 0;
  pane->GroupMenu(rect.center());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], u"検索エンジンは未起動です。検索エンジンの起動を行って下さい。");

  // With it: the three items, the delete greyed while a search runs; the node stands out.
  manager->link.engineStatus = kEnginePresent | kEngineTimerSearch;
  QStringList texts;
  std::vector<bool> enabled;
  QColor nodeColour;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu != nullptr) {
      for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QString("-") : action->text());
        enabled.push_back(action->isEnabled());
      }
      const QImage image = tree->viewport()->grab().toImage();
      nodeColour = image.pixelColor(rect.right() - 4, rect.center().y());
      menu->close();
    }
  });
  pane->GroupMenu(rect.center());
  EXPECT_EQ(texts,
            QStringList({Text(u"分類グループ名の変更(&N)"), Text(u"検索スイッチングハブの登録(&S)"),
                         "-", Text(u"分類グループの削除(&D)")}));
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(nodeColour, tree->palette().highlight().color());
  // Put back once the menu is gone.
  EXPECT_EQ(group->background(0).style(), Qt::NoBrush);
  // No menu for the tree nodes themselves.
  boxes.clear();
  pane->GroupMenu(tree->visualItemRect(tree->topLevelItem(0)).center());
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace kestrin
