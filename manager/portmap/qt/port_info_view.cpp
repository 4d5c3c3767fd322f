#include "manager/portmap/qt/port_info_view.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "common/qt/draw.h"
#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/views/alert_list.h"

namespace kestrin {
namespace {

constexpr const char16_t* kColumnTitles[kPortDeviceColumns] = {
    u"IPアドレス", u"MACアドレス", u"ホスト名",  u"コンピュータ名",
    u"OS種別",     u"ベンダー名",  u"ドメイン名"};
constexpr int kColumnWidths[kPortDeviceColumns] = {100, 140, 180, 140, 140, 140, 140};

// The information text's font: a fixed-pitch face at 12 pixels; the marks 9 points.
constexpr int kInfoFontPixels = 12;
constexpr int kMarkFontPoints = 9;
constexpr int kInfoTextLimit = 131072;

}  // namespace

void PortTextSetUp(QTextEdit& edit) {
  edit.setReadOnly(true);
  edit.setAcceptRichText(false);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(kInfoFontPixels);
  font.setUnderline(false);
  edit.setFont(font);
}

void PortTextShow(QTextEdit& edit, const std::u16string& text, const PortAlertMarks& marks) {
  // The text of a port without a line holds a CR of its own; the screen shows line feeds only.
  std::u16string shown = text;
  std::erase(shown, u'\r');
  if (shown.size() > static_cast<size_t>(kInfoTextLimit)) shown.resize(kInfoTextLimit);
  edit.setPlainText(DialogText(shown));
  if (marks.any()) {
    QTextCharFormat mark;
    mark.setFontUnderline(true);
    mark.setFontPointSize(kMarkFontPoints);
    for (const TextRange& range : PortAlertRanges(shown, marks)) {
      QTextCursor cursor(edit.document());
      cursor.setPosition(range.start);
      cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(mark);
    }
  }
  QTextCursor start(edit.document());
  start.setPosition(0);
  edit.setTextCursor(start);
}

void PortDeviceModel::SetRows(std::vector<PortDeviceRow> rows, const ControlRecord& record) {
  beginResetModel();
  rows_ = std::move(rows);
  const RowLook look = NewDeviceLook(record, true);
  highlight_ = look.bold;
  red_ = look.red;
  endResetModel();
}

void PortDeviceModel::SetBaseFont(const QFont& font) {
  bold_ = font;
  bold_.setFixedPitch(true);
  medium_ = bold_;
  bold_.setWeight(QFont::Bold);
  medium_.setWeight(QFont::Medium);
}

int PortDeviceModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PortDeviceModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kPortDeviceColumns;
}

QVariant PortDeviceModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kPortDeviceColumns) {
    return {};
  }
  const PortDeviceRow& row = rows_[static_cast<size_t>(index.row())];
  const bool marked = highlight_ && row.isNew;
  switch (role) {
    case Qt::DisplayRole:
      return DialogText(row.texts[index.column()]);
    case Qt::BackgroundRole:
      return ColorFromColorRef(index.row() % 2 == 0 ? 0x00FFFFFF : kOddRowColour);
    case Qt::ForegroundRole:
      return ColorFromColorRef(marked && red_ ? kNewDeviceTextColour : 0x00000000);
    case Qt::FontRole:
      return marked ? bold_ : medium_;
    default:
      return {};
  }
}

QVariant PortDeviceModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kPortDeviceColumns) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return DialogText(kColumnTitles[section]);
}

void PortDeviceViewSetUp(QTableView& view, PortDeviceModel& model) {
  model.SetBaseFont(view.font());
  view.setModel(&model);
  view.setShowGrid(true);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.verticalHeader()->hide();
  for (int c = 0; c < kPortDeviceColumns; ++c) view.setColumnWidth(c, kColumnWidths[c]);
}

}  // namespace kestrin
