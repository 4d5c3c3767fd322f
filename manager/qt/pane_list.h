#pragma once
// What the lists of the list and info panes share: a table model over rows the core keeps (reset
// whole whenever the core refills them, never changed row by row), the list view with the panes'
// looks, the selection helpers, and the context menus in the menus' look.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "manager/panes/pane_menus.h"

class QMenu;
class QTreeView;
class QWidget;

namespace kestrin {

inline QString PaneText(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A column of a list: its title (shown centred) and the alignment of its cells.
struct PaneColumn {
  const char16_t* title;
  Qt::Alignment alignment;
};

// A list's model: its rows and cells come from the core through two functions.
class PaneListModel : public QAbstractTableModel {
 public:
  using CountFn = std::function<int()>;
  using CellFn = std::function<QVariant(int row, int column, int role)>;
  PaneListModel(std::vector<PaneColumn> columns, CountFn count, CellFn cell, QObject* parent);

  // The core refilled the rows: the view forgets its rows and selection and reads them again.
  void Reset();
  void SetTitle(int column, const QString& title);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<PaneColumn> columns_;
  std::vector<QString> titles_;
  CountFn count_;
  CellFn cell_;
};

// The look of a list.
struct PaneListLook {
  const uint16_t* widths = nullptr;  // one per column (the layout file's), or null
  int columns = 0;
  int fixedColumn = -1;  // a column of pictures that keeps its width
  bool multiSelect = false;
  bool grid = false;
};

// The narrowest a column can be made.
inline constexpr int kMinimumColumnWidth = 100;

// A list over `model`: whole rows selected, no tree decoration, equal row heights, its own menu
// requests; columns are kept at least kMinimumColumnWidth wide and their widths go back to
// `widths` when the user changes them.
QTreeView* MakePaneList(QWidget* parent, PaneListModel* model, const PaneListLook& look,
                        uint16_t* widths);

// Selection helpers.
void PaneListSelect(QTreeView* list, int row);  // row alone, current and in view; -1: none
void PaneListAdd(QTreeView* list, int row);
std::vector<int> PaneListSelectedRows(const QTreeView* list);
int PaneListCurrentRow(const QTreeView* list);
void PaneListScrollToColumn(QTreeView* list, int column);
void PaneListSortArrow(QTreeView* list, int column, bool descending);

// Puts the items into `menu`: each with the picture of its command, greyed as the core said, its
// command as the action's data.
void FillPopupMenu(QMenu& menu, const std::vector<PopupItem>& items);

// Shows a context menu at the cursor, 50 pixels to its right, and returns the command chosen or
// 0.
uint32_t RunPopupMenu(QWidget* parent, const std::vector<PopupItem>& items);

// The backgrounds of the lists that alternate them (white, then grey on odd rows).
QVariant AlternateBackground(int row);

}  // namespace kestrin
