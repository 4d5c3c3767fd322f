#include "manager/qt/pane_list.h"

#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>

#include "common/qt/draw.h"
#include "manager/qt/main_menus.h"
#include "manager/views/alert_list.h"
#include "manager/window/main_menu.h"

namespace kestrin {

PaneListModel::PaneListModel(std::vector<PaneColumn> columns, CountFn count, CellFn cell,
                             QObject* parent)
    : QAbstractTableModel(parent),
      columns_(std::move(columns)),
      count_(std::move(count)),
      cell_(std::move(cell)) {
  for (const PaneColumn& column : columns_) titles_.push_back(PaneText(column.title));
}

void PaneListModel::Reset() {
  beginResetModel();
  endResetModel();
}

void PaneListModel::SetTitle(int column, const QString& title) {
  if (column < 0 || static_cast<size_t>(column) >= titles_.size()) return;
  titles_[static_cast<size_t>(column)] = title;
  Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

int PaneListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count_();
}

int PaneListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant PaneListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_()) return {};
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(columns_[static_cast<size_t>(index.column())].alignment |
                               Qt::AlignVCenter);
  }
  return cell_(index.row(), index.column(), role);
}

QVariant PaneListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 ||
      static_cast<size_t>(section) >= titles_.size()) {
    return {};
  }
  if (role == Qt::DisplayRole) return titles_[static_cast<size_t>(section)];
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
  return {};
}

QTreeView* MakePaneList(QWidget* parent, PaneListModel* model, const PaneListLook& look,
                        uint16_t* widths) {
  auto* list = new QTreeView(parent);
  list->setModel(model);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(look.multiSelect ? QAbstractItemView::ExtendedSelection
                                          : QAbstractItemView::SingleSelection);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->setIconSize(QSize(16, 16));
  list->setTextElideMode(Qt::ElideRight);
  if (look.grid) {
    list->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid #d4d4d4; border-bottom: 1px solid #d4d4d4; }"));
  }
  QHeaderView* header = list->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setSectionsClickable(true);
  header->setMinimumSectionSize(16);
  for (int column = 0; column < look.columns; ++column) {
    if (look.widths != nullptr && look.widths[column] != 0) {
      header->resizeSection(column, look.widths[column]);
    }
  }
  if (look.fixedColumn >= 0) header->setSectionResizeMode(look.fixedColumn, QHeaderView::Fixed);
  const int fixed = look.fixedColumn;
  QObject::connect(header, &QHeaderView::sectionResized, list,
                   [header, fixed, widths, columns = look.columns](int column, int, int size) {
                     if (column == fixed || column >= columns) return;
                     if (size < kMinimumColumnWidth) {
                       header->resizeSection(column, kMinimumColumnWidth);
                       return;
                     }
                     if (widths != nullptr) widths[column] = static_cast<uint16_t>(size);
                   });
  return list;
}

void PaneListSelect(QTreeView* list, int row) {
  QItemSelectionModel* selection = list->selectionModel();
  if (row < 0 || row >= list->model()->rowCount()) {
    selection->clearSelection();
    return;
  }
  const QModelIndex index = list->model()->index(row, 0);
  selection->setCurrentIndex(index,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list->scrollTo(index);
}

void PaneListAdd(QTreeView* list, int row) {
  if (row < 0 || row >= list->model()->rowCount()) return;
  list->selectionModel()->select(list->model()->index(row, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

std::vector<int> PaneListSelectedRows(const QTreeView* list) {
  std::vector<int> rows;
  for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

int PaneListCurrentRow(const QTreeView* list) {
  const QModelIndex current = list->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void PaneListScrollToColumn(QTreeView* list, int column) {
  QHeaderView* header = list->header();
  if (column < 0 || column >= header->count()) return;
  const int left = header->sectionPosition(column);
  const int right = left + header->sectionSize(column);
  QScrollBar* bar = list->horizontalScrollBar();
  const int width = list->viewport()->width();
  // A list that is not shown has no width to bring the column into; it keeps its place.
  if (!list->isVisible() || width <= 0) return;
  if (left < bar->value()) {
    bar->setValue(left);
  } else if (right > bar->value() + width) {
    bar->setValue(std::min(left, right - width));
  }
}

void PaneListSortArrow(QTreeView* list, int column, bool descending) {
  QHeaderView* header = list->header();
  header->setSortIndicatorShown(true);
  header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void FillPopupMenu(QMenu& menu, const std::vector<PopupItem>& items) {
  for (const PopupItem& item : items) {
    if (item.command == 0) {
      menu.addSeparator()->setEnabled(!item.greyed);
      continue;
    }
    const int picture = PopupMenuPictureId(item.command);
    QAction* action = picture != 0 ? menu.addAction(MenuIcon(picture), PaneText(item.text))
                                   : menu.addAction(PaneText(item.text));
    action->setData(item.command);
    action->setEnabled(!item.greyed);
  }
}

uint32_t RunPopupMenu(QWidget* parent, const std::vector<PopupItem>& items) {
  QMenu menu(parent);
  FillPopupMenu(menu, items);
  const QAction* chosen = menu.exec(QCursor::pos() + QPoint(50, 0));
  return chosen != nullptr ? chosen->data().toUInt() : 0;
}

QVariant AlternateBackground(int row) {
  return row % 2 == 0 ? QColor(Qt::white) : ColorFromColorRef(kOddRowColour);
}

}  // namespace kestrin
