#include "manager/dialogs/qt/printer_ups_detail_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "manager/dialogs/qt/device_detail_dialog.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/manager.h"
#include "manager/tables/view_tables.h"

namespace kestrin {
namespace {

constexpr DetailRow kStateRows[] = {
    {kDetailResourceLabel1, u"供給電源", kDetailResourceValue1, u"-----"},
    {kDetailResourceLabel2, u"供給時間", kDetailResourceValue2, u"-----"},
    {kDetailResourceLabel3, u"UPS状態", kDetailResourceValue3, u"-----"},
};

// The counter block's columns: label id and text of each column head, and the value of each row.
struct CounterColumn {
  int labelIds[2];
  const char16_t* label;
  int valueIds[2];
};
constexpr CounterColumn kCounterColumns[] = {
    {{598, 599}, u"前回", {kCounterPrevious1, kCounterPrevious2}},
    {{600, 601}, u"今回", {kCounterCurrent1, kCounterCurrent2}},
    {{kCounterChangeLabel1, kCounterChangeLabel2}, u"増減", {kCounterChange1, kCounterChange2}},
};

}  // namespace

PrinterUpsDetailDialog::PrinterUpsDetailDialog(Manager& manager, const LinkedDeviceRow& row,
                                               QWidget* owner)
    : QDialog(owner), modal_(manager) {
  setWindowTitle(QStringLiteral("選択デバイスの詳細"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  DetailRowsAdd(*grid, 0, 0, DeviceDetailRows(), controls_);

  auto* counters = new QGroupBox(this);
  auto* counterGrid = new QGridLayout(counters);
  for (int r = 0; r < 2; ++r) {
    auto* rowLabel = new QLabel(counters);
    controls_.Add(r == 0 ? kCounterRowLabel1 : kCounterRowLabel2, rowLabel);
    counterGrid->addWidget(rowLabel, r, 0);
    int column = 1;
    for (const CounterColumn& c : kCounterColumns) {
      auto* head = new QLabel(DialogText(c.label), counters);
      QLabel* value = DetailValueLabel(DialogText(kDetailNoText), counters);
      value->setMinimumWidth(90);
      counterGrid->addWidget(head, r, column++);
      counterGrid->addWidget(value, r, column++);
      controls_.Add(c.labelIds[r], head);
      controls_.Add(c.valueIds[r], value);
    }
  }
  grid->addWidget(counters, 0, 2, 3, 2);

  auto* states = new QGroupBox(this);
  auto* stateGrid = new QGridLayout(states);
  DetailRowsAdd(*stateGrid, 0, 0, kStateRows, controls_);
  int at = 3;
  for (int id : {kStatusLine1, kStatusLine2, kStatusLine3}) {
    auto* line = new QLabel(states);
    controls_.Add(id, line);
    stateGrid->addWidget(line, at++, 0, 1, 2);
  }
  grid->addWidget(states, 3, 2, 8, 2);
  DetailCloseButton(*this, *layout);

  const PrinterUpsDetail detail = PrinterUpsDetailFill(
      row,
      {manager.folders.devs, manager.folders.settings.applicationLog, manager.link.engineStatus});
  DetailTextsShow(controls_, detail.texts);
  // The UPS form has no use for the change column: its controls go, as the template's do.
  for (int id : detail.removedControls) {
    if (QWidget* widget = controls_.Widget(id)) {
      widget->hide();
      widget->deleteLater();
      removed_.insert(id);
    }
  }
  DialogPlace(*this, owner, kDetailDialogTopAboveOwner);
}

int RunPrinterDetails(Manager& manager, ManagerUi&, QWidget* owner, DialogParams& params) {
  const LinkedDeviceRow* row = LinkedDeviceChosen(manager, static_cast<uint32_t>(params.first));
  if (row == nullptr) return kDialogCancelled;
  PrinterUpsDetailDialog dialog(manager, *row, owner);
  return dialog.exec() == kDialogOk ? kDialogOk : kDialogCancelled;
}

}  // namespace kestrin
