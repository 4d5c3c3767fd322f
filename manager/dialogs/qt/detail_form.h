#pragma once
// What the detail views' QDialogs share: rows of a label and a framed value, named by their
// control ids, and the closing button row. The views only show; their core computes every text
// (manager/dialogs/detail_texts.h).

#include <QString>
#include <span>

#include "manager/dialogs/detail_texts.h"
#include "manager/dialogs/qt/dialog_controls.h"

class QDialog;
class QGridLayout;
class QLabel;
class QLayout;
class QPushButton;

namespace kestrin {

// One row of a view: its label (id 0: a label no one renames) and its value.
struct DetailRow {
  int labelId;
  const char16_t* label;
  int valueId;
  const char16_t* value;  // the template's text until the view fills it
};

// A value: a framed label whose text can be selected and copied.
QLabel* DetailValueLabel(const QString& text, QWidget* parent);

// Adds `rows` to `grid` from `firstRow` on, in columns `column` (label) and `column` + 1 (value),
// naming both in `controls`.
void DetailRowsAdd(QGridLayout& grid, int firstRow, int column, std::span<const DetailRow> rows,
                   DialogControls& controls);

// Sets every control that `texts` names.
void DetailTextsShow(DialogControls& controls, const ControlTexts& texts);

// The "OK" button that ends a view with 1 (Escape ends it with 2), right-aligned in `layout`.
QPushButton* DetailCloseButton(QDialog& dialog, QLayout& layout);

}  // namespace kestrin
