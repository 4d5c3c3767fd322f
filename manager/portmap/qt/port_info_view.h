#pragma once
// The port's information text and its linked-device list on the screen: the text with its alert
// lines underlined, and a table model of the devices over the core's rows
// (manager/portmap/port_info.h), white and grey by turns, new devices bold (and red when the
// settings ask for it).

#include <QAbstractTableModel>
#include <QFont>
#include <vector>

#include "common/control_record.h"
#include "manager/portmap/port_info.h"

class QTableView;
class QTextEdit;

namespace kestrin {

// Puts the port's text into the information text, underlines its alert lines, and puts the caret
// at its start.
void PortTextShow(QTextEdit& edit, const std::u16string& text, const PortAlertMarks& marks);

// The information text's look: read-only, the fixed-pitch face at 12 pixels, room for long texts.
void PortTextSetUp(QTextEdit& edit);

class PortDeviceModel : public QAbstractTableModel {
 public:
  explicit PortDeviceModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // The rows of the selected port, highlighted as `record` asks (its new-device highlight); the
  // list's own font, from which the bold and medium variants are made.
  void SetRows(std::vector<PortDeviceRow> rows, const ControlRecord& record);
  void SetBaseFont(const QFont& font);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<PortDeviceRow> rows_;
  bool highlight_ = true;
  bool red_ = false;
  QFont bold_;
  QFont medium_;
};

// The list's columns with their widths, grid lines and whole-row selection.
void PortDeviceViewSetUp(QTableView& view, PortDeviceModel& model);

}  // namespace kestrin
