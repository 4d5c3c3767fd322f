#include "manager/views/sort_choice.h"

namespace kestrin {
namespace {

struct SortState {
  uint8_t& column;
  uint8_t& direction;
  uint8_t (&columnDirections)[16];
};

SortState StateOf(ViewStateBlock& view, SortList list) {
  switch (list) {
    case kSortSwitches:
      return {view.switchSortColumn, view.switchSortDirection, view.switchColumnDirections};
    case kSortAlerts:
      return {view.alertSortColumn, view.alertSortDirection, view.alertColumnDirections};
    default:
      return {view.linkedSortColumn, view.linkedSortDirection, view.linkedColumnDirections};
  }
}

}  // namespace

bool SwitchColumnSortable(int column) {
  return column == 1 || column == 2 || column == 6 || column == 7 || column == 8;
}

bool LinkedColumnSortable(int column) {
  return column >= 1 && column <= 9 && column != 4 && column != 6;
}

void SortColumnClick(ViewStateBlock& view, SortList list, int column) {
  if (column < 0 || column >= 16) return;
  if (list == kSortSwitches && !SwitchColumnSortable(column)) return;
  if (list == kSortLinked && !LinkedColumnSortable(column)) return;
  SortState state = StateOf(view, list);
  if (state.column == column) {
    state.columnDirections[column] = state.columnDirections[column] != 0 ? 0 : 1;
  } else {
    state.column = static_cast<uint8_t>(column);
  }
  state.direction = state.columnDirections[column] != 0 ? 1 : 0;
}

void SortItemChoose(ViewStateBlock& view, const SortItem& item) {
  SortState state = StateOf(view, item.list);
  if (item.direction) {
    // The direction belongs to the current column; the list's direction follows it.
    const uint8_t direction = item.value != 0 ? 1 : 0;
    if (state.column < sizeof state.columnDirections) {
      state.columnDirections[state.column] = direction;
    }
    state.direction = direction;
  } else {
    state.column = static_cast<uint8_t>(item.value);
    state.direction = state.columnDirections[state.column] != 0 ? 1 : 0;
  }
}

}  // namespace kestrin
