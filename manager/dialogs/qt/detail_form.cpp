#include "manager/dialogs/qt/detail_form.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kestrin {

QLabel* DetailValueLabel(const QString& text, QWidget* parent) {
  auto* value = new QLabel(text, parent);
  value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  value->setMinimumWidth(180);
  return value;
}

void DetailRowsAdd(QGridLayout& grid, int firstRow, int column, std::span<const DetailRow> rows,
                   DialogControls& controls) {
  QWidget* parent = grid.parentWidget();
  int at = firstRow;
  for (const DetailRow& row : rows) {
    auto* label = new QLabel(DialogText(row.label), parent);
    QLabel* value = DetailValueLabel(DialogText(row.value), parent);
    grid.addWidget(label, at, column);
    grid.addWidget(value, at, column + 1);
    if (row.labelId != 0) controls.Add(row.labelId, label);
    controls.Add(row.valueId, value);
    ++at;
  }
}

void DetailTextsShow(DialogControls& controls, const ControlTexts& texts) {
  ControlStates states;
  states.labels = texts;
  controls.Apply(states);
}

QPushButton* DetailCloseButton(QDialog& dialog, QLayout& layout) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setDefault(true);
  row->addWidget(ok);
  if (auto* box = qobject_cast<QBoxLayout*>(&layout)) {
    box->addLayout(row);
  } else if (auto* grid = qobject_cast<QGridLayout*>(&layout)) {
    grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
  }
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(1); });
  return ok;
}

}  // namespace kestrin
