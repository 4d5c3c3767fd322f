#include "manager/qt/tree_pane.h"

#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/qt/draw.h"
#include "common/text_field.h"
#include "manager/manager.h"
#include "manager/panes/pane_menus.h"
#include "manager/panes/tree_pane.h"
#include "manager/qt/pane_list.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

// The nodes stand 4 pixels taller than the tree's own rows.
constexpr int kExtraRowHeight = 4;

QString Text(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

uint32_t ItemData(const QTreeWidgetItem* item) {
  return item != nullptr ? item->data(0, kTreeItemDataRole).toUInt() : 0;
}

// The node pictures (16 x 16), drawn once.
QIcon NodeIcon(int iconId) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(ColorFromColorRef(0x00404040));
  switch (iconId) {
    case kIconRoot:  // the site: a globe
      painter.setBrush(ColorFromColorRef(0x00E0A040));
      painter.drawEllipse(1, 1, 14, 14);
      painter.drawLine(1, 8, 15, 8);
      painter.drawEllipse(5, 1, 6, 14);
      break;
    case kIconGroupTree:  // the groups: two folders
      painter.setBrush(ColorFromColorRef(0x0050C8F0));
      painter.drawRect(4, 2, 11, 8);
      painter.drawRect(1, 6, 11, 8);
      break;
    case kIconSegmentTree: {  // the segments: three linked stations
      painter.setBrush(ColorFromColorRef(0x0040A040));
      painter.drawLine(8, 4, 3, 12);
      painter.drawLine(8, 4, 13, 12);
      painter.drawEllipse(5, 1, 6, 6);
      painter.drawEllipse(0, 9, 6, 6);
      painter.drawEllipse(10, 9, 6, 6);
      break;
    }
    default: {  // a group or a segment: a folder
      QPainterPath folder;
      folder.moveTo(1, 4);
      folder.lineTo(6, 4);
      folder.lineTo(7, 6);
      folder.lineTo(15, 6);
      folder.lineTo(15, 14);
      folder.lineTo(1, 14);
      folder.closeSubpath();
      painter.setBrush(ColorFromColorRef(0x0060D8F8));
      painter.drawPath(folder);
      break;
    }
  }
  return QIcon(pixmap);
}

QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, uint32_t itemData, const QString& text,
                         int iconId) {
  auto* item = new QTreeWidgetItem(parent);
  item->setData(0, kTreeItemDataRole, itemData);
  item->setText(0, text);
  item->setIcon(0, NodeIcon(iconId));
  if (GroupNameEditAllowed(itemData)) item->setFlags(item->flags() | Qt::ItemIsEditable);
  return item;
}

// Taller rows, and the in-place edit of a group's name: the field shows the bare name and takes
// at most 38 characters; what is typed goes to the core, which decides whether the node takes it.
class TreeDelegate : public QStyledItemDelegate {
 public:
  TreeDelegate(Manager& manager, QObject* parent)
      : QStyledItemDelegate(parent), manager_(manager) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += kExtraRowHeight;
    return size;
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(kGroupNameEditMaxChars);
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    const uint16_t groupId = GroupIdOf(index);
    for (int g = 0; line != nullptr && g < GroupsInUse(manager_.record); ++g) {
      if (manager_.record.groups[g].groupId == groupId) {
        line->setText(Text(platform::Cp932ToUtf16(FieldText(manager_.record.groups[g].name))));
        return;
      }
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr || line->text().isEmpty()) return;
    const uint16_t groupId = GroupIdOf(index);
    const std::u16string text = line->text().toStdU16String();
    // After the editor has closed: the core may have to tell the user something.
    Manager& manager = manager_;
    manager_.ui.Post([&manager, groupId, text] { GroupNameEditEnd(manager, groupId, text); });
  }

 private:
  static uint16_t GroupIdOf(const QModelIndex& index) {
    return static_cast<uint16_t>(index.data(kTreeItemDataRole).toUInt() - kTreeGroupsData);
  }

  Manager& manager_;
};

// A click anywhere in the tree leaves no list with the focus.
class ClickWatch : public QObject {
 public:
  ClickWatch(Manager& manager, QObject* parent) : QObject(parent), manager_(manager) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) TreeClicked(manager_);
    return QObject::eventFilter(watched, event);
  }

 private:
  Manager& manager_;
};

}  // namespace

TreePane::TreePane(Manager& manager, QWidget* parent)
    : PaneWidget(manager, Pane::kTree, parent), tree_(new QTreeWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
  tree_->setHeaderHidden(true);
  tree_->setItemDelegate(new TreeDelegate(manager, tree_));
  tree_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  tree_->setDragDropMode(QAbstractItemView::NoDragDrop);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setMouseTracking(true);
  tree_->viewport()->installEventFilter(new ClickWatch(manager, tree_));
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(tree_, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { GroupMenu(position); });
  WatchFocus(tree_);
}

QWidget* TreePane::FocusWidget() const { return tree_; }

void TreePane::Refresh(int what, int64_t param) { TreePaneRefresh(manager_, what, param); }

void TreePane::Command(uint32_t command, int64_t item) {
  GroupMenuCommand(manager_, command, static_cast<uint16_t>(item));
}

QTreeWidgetItem* TreePane::Node(uint32_t itemData) const {
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
    if (ItemData(*it) == itemData) return *it;
  }
  return nullptr;
}

void TreePane::Rebuild(bool collapseRoot, bool expandSegments) {
  const TreeNodes& nodes = manager_.tree;
  QSet<uint32_t> expanded;
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
    if ((*it)->isExpanded()) expanded.insert(ItemData(*it));
  }
  const uint32_t current = ItemData(tree_->currentItem());

  programSelects_ = true;
  tree_->clear();
  auto* root = new QTreeWidgetItem(tree_);
  root->setData(0, kTreeItemDataRole, kTreeRootData);
  root->setText(0, Text(nodes.rootText));
  root->setIcon(0, NodeIcon(kIconRoot));
  QTreeWidgetItem* groups = AddNode(root, kTreeGroupsData, Text(kGroupTreeText), kIconGroupTree);
  for (const TreeGroupNode& group : nodes.groups) {
    AddNode(groups, kTreeGroupsData + group.groupId, Text(group.text), kIconGroup);
  }
  QTreeWidgetItem* segments = nullptr;
  if (nodes.segmentsShown) {
    segments = AddNode(root, kTreeSegmentsData, Text(kSegmentTreeText), kIconSegmentTree);
    for (const SegmentEntry& segment : nodes.segments) {
      AddNode(segments, kTreeSegmentsData + segment.number, Text(SegmentNodeText(segment)),
              kIconSegment);
    }
  }
  if (!collapseRoot) {
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
      if (expanded.contains(ItemData(*it))) (*it)->setExpanded(true);
    }
  }
  if (expandSegments && segments != nullptr) segments->setExpanded(true);
  if (QTreeWidgetItem* item = Node(current)) tree_->setCurrentItem(item);
  programSelects_ = false;
}

void TreePane::Select(uint32_t itemData) {
  programSelects_ = true;
  if (QTreeWidgetItem* item = itemData != 0 ? Node(itemData) : nullptr) {
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);  // opens its parents
  } else {
    tree_->clearSelection();
    tree_->setCurrentItem(nullptr);
  }
  programSelects_ = false;
}

void TreePane::SetNodeText(uint32_t itemData, std::u16string_view text) {
  if (QTreeWidgetItem* item = Node(itemData)) item->setText(0, Text(text));
}

void TreePane::SelectionChanged() {
  if (programSelects_) return;
  const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
  if (selected.isEmpty()) return;
  TreeSelectionChanged(manager_, ItemData(selected.first()));
}

void TreePane::GroupMenu(const QPoint& position) {
  QTreeWidgetItem* item = tree_->itemAt(position);
  const uint32_t itemData = ItemData(item);
  if (!GroupNameEditAllowed(itemData)) return;
  if (!GroupMenuOffered(manager_)) return;
  const auto groupId = static_cast<uint16_t>(itemData - kTreeGroupsData);
  const GroupMenuState state = GroupMenuStateOf(manager_, groupId);

  QMenu menu(this);
  FillPopupMenu(menu, GroupTreeMenu(state.newSwitch, state.deleteGroup));

  // The node stands out while its menu is open.
  const QBrush background = item->background(0);
  const QBrush foreground = item->foreground(0);
  item->setBackground(0, tree_->palette().highlight());
  item->setForeground(0, tree_->palette().highlightedText());
  QAction* chosen = menu.exec(tree_->viewport()->mapToGlobal(position));
  item->setBackground(0, background);
  item->setForeground(0, foreground);
  if (chosen != nullptr) GroupMenuCommand(manager_, chosen->data().toUInt(), groupId);
}

}  // namespace kestrin
