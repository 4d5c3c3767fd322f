#include "manager/qt/info_pane.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/qt/draw.h"
#include "manager/manager.h"
#include "manager/qt/list_pictures.h"
#include "manager/qt/pane_list.h"
#include "manager/qt/pane_tabs.h"
#include "manager/views/alert_list.h"
#include "manager/window/date_bar.h"
#include "manager/window/window_placement.h"

namespace kestrin {
namespace {

constexpr uint32_t kColourErrorLine = 0x000000EB;  // RGB(235, 0, 0)

// The tabs of each strip, by list pane tab.
const std::vector<std::u16string> kStripTabs[kListTabCount] = {
    {u"    デバイス一覧    ", u"      検索履歴      ", u"   稼働メッセージ   "},
    {u"    検索履歴詳細    "},
    {u"アラートデバイス詳細"},
};

// The list focus flag of each window.
constexpr int kWindowFocus[kInfoWindowCount] = {kFocusLinkedDevices, kFocusHubHistory, kFocusNone,
                                                kFocusScanDetail, kFocusAlertDetail};

constexpr Qt::Alignment kLeft = Qt::AlignLeft;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight;

const std::vector<PaneColumn> kLinkedColumns = {
    {u"", kCentre},         {u"IPアドレス", kLeft},     {u"OS種別", kLeft},
    {u"ホスト名", kLeft},   {u"管理者名", kLeft},       {u"MACアドレス", kCentre},
    {u"ベンダー名", kLeft}, {u"コンピュータ名", kLeft}, {u"ドメイン名", kLeft},
    {u"検知日付", kCentre}, {u"稼働サービス", kLeft},
};
const std::vector<PaneColumn> kHubHistoryColumns = {
    {u"サーチID", kLeft},      {u"検索状況", kLeft},        {u"検索種別", kLeft},
    {u"開始時刻", kCentre},    {u"終了時刻", kCentre},      {u"ステータス", kLeft},
    {u"リンク機器数", kRight}, {u"接続確認機器数", kRight},
};
const std::vector<PaneColumn> kScanDetailColumns = {
    {u"所属グループ名", kLeft}, {u"スイッチングハブ名", kLeft},
    {u"検索状況", kLeft},       {u"IPアドレス", kLeft},
    {u"MACアドレス", kCentre},  {u"ベンダー名", kLeft},
    {u"OS名", kLeft},           {u"ポート数", kRight},
    {u"リンク機器数", kRight},  {u"接続確認機器数", kRight},
};
const std::vector<PaneColumn> kAlertDetailColumns = {{u"項目", kLeft}, {u"詳細", kLeft}};

// The lists' places in the layout file's column widths.
constexpr int kLayoutLinked = 3;
constexpr int kLayoutHubHistory = 4;
constexpr int kLayoutScanDetail = 5;

// The alert detail's columns: the items 200 pixels wide, the details the rest of the pane.
constexpr int kAlertItemWidth = 200;
constexpr int kAlertDetailMargin = 236;
constexpr int kAlertDetailNarrowPane = 600;
constexpr int kAlertDetailNarrowWidth = 284;

}  // namespace

InfoPane::InfoPane(Manager& manager, QWidget* parent)
    : PaneWidget(manager, Pane::kInfo, parent),
      core_(manager, *this),
      stack_(new QStackedWidget(this)),
      log_(new QPlainTextEdit(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(stack_, 1);

  struct ListSpec {
    const std::vector<PaneColumn>* columns;
    std::function<int()> count;
    PaneListModel::CellFn cell;
    int layoutList;  // -1: widths of its own
    int fixedColumn;
    bool grid;
  };
  const ListSpec specs[kInfoWindowCount] = {
      {&kLinkedColumns, [this] { return static_cast<int>(core_.Linked().size()); },
       [this](int r, int c, int role) { return LinkedCell(r, c, role); }, kLayoutLinked, 0, false},
      {&kHubHistoryColumns, [this] { return static_cast<int>(core_.HubHistory().size()); },
       [this](int r, int c, int role) { return HubHistoryCell(r, c, role); }, kLayoutHubHistory, -1,
       true},
      {nullptr, nullptr, nullptr, -1, -1, false},
      {&kScanDetailColumns, [this] { return static_cast<int>(core_.ScanDetail().size()); },
       [this](int r, int c, int role) { return ScanDetailCell(r, c, role); }, kLayoutScanDetail, -1,
       true},
      {&kAlertDetailColumns, [this] { return static_cast<int>(core_.AlertDetail().size()); },
       [this](int r, int c, int role) { return AlertDetailCell(r, c, role); }, -1, -1, true},
  };
  for (int window = 0; window < kInfoWindowCount; ++window) {
    const ListSpec& spec = specs[window];
    QWidget* widget = log_;
    if (window != kInfoMessageLog) {
      auto* model = new PaneListModel(*spec.columns, spec.count, spec.cell, this);
      PaneListLook look;
      uint16_t* widths =
          spec.layoutList >= 0 ? manager.layout.columnWidths[spec.layoutList] : nullptr;
      look.widths = widths;
      look.columns = static_cast<int>(spec.columns->size());
      look.fixedColumn = spec.fixedColumn;
      look.grid = spec.grid;
      QTreeView* list = MakePaneList(stack_, model, look, widths);
      list->viewport()->installEventFilter(this);
      models_[static_cast<size_t>(window)] = model;
      widget = list;
    }
    stack_->addWidget(widget);
    windows_[static_cast<size_t>(window)] = widget;
    WatchFocus(widget);
  }
  QTreeView* linked = List(kInfoLinkedDevices);
  connect(linked, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { core_.LinkedSelected(index.row()); });
  connect(linked, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { core_.LinkedOpened(index.row()); });
  connect(linked, &QWidget::customContextMenuRequested, this, [this, linked](const QPoint& at) {
    const QModelIndex index = linked->indexAt(at);
    if (!index.isValid()) return;
    PaneListSelect(linked, index.row());
    core_.LinkedContextMenu(index.row());
  });
  connect(linked->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    core_.LinkedColumnClicked(column);
    // The header moved its arrow on its own; the view state says where it belongs.
    SetSortIndicator(manager_.view.linkedSortColumn, manager_.view.linkedSortDirection != 0);
  });
  QTreeView* scanDetail = List(kInfoScanDetail);
  connect(scanDetail, &QWidget::customContextMenuRequested, this,
          [this, scanDetail](const QPoint& at) {
            const QModelIndex index = scanDetail->indexAt(at);
            if (!index.isValid()) return;
            PaneListSelect(scanDetail, index.row());
            core_.ScanDetailContextMenu(index.row());
          });
  // The detail lines line their values up with blanks: they take the fixed-pitch face.
  QFont fixed = List(kInfoAlertDetail)->font();
  fixed.setFamily(QString::fromLatin1(kViewFontFixed.family));
  fixed.setStyleHint(QFont::Monospace);
  List(kInfoAlertDetail)->setFont(fixed);
  FitAlertDetail();
  boldFont_ = linked->font();
  boldFont_.setWeight(QFont::Bold);
  mediumFont_ = linked->font();
  mediumFont_.setWeight(QFont::Medium);

  log_->setReadOnly(true);
  QPalette palette = log_->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  log_->setPalette(palette);

  for (int listTab = 0; listTab < kListTabCount; ++listTab) {
    auto* strip = new QTabBar(this);
    strip->setShape(QTabBar::RoundedSouth);
    SetPaneTabLook(strip, kInfoTabHeight, kInfoTabWidening);
    strip->setFont(linked->font());
    for (const std::u16string& text : kStripTabs[listTab]) strip->addTab(PaneText(text));
    const uint32_t saved = manager.view.infoTabs[listTab];
    strip->setCurrentIndex(saved < static_cast<uint32_t>(strip->count()) ? static_cast<int>(saved)
                                                                         : 0);
    layout->addWidget(strip);
    strips_[static_cast<size_t>(listTab)] = strip;
    WatchFocus(strip);
    connect(strip, &QTabBar::tabBarClicked, this, [this, listTab](int tab) {
      if (tab >= 0 && listTab == listTab_) core_.StripClicked();
    });
    connect(strip, &QTabBar::currentChanged, this, [this, listTab](int tab) {
      if (listTab == listTab_) core_.StripTabChanged(listTab, tab);
    });
  }
  const uint32_t listTab = manager.view.listTab;
  ShowStripFor(listTab < kListTabCount ? static_cast<int>(listTab) : kListTabSwitches);
  core_.Create();
}

QTreeView* InfoPane::List(int window) const {
  if (window < 0 || window >= kInfoWindowCount || window == kInfoMessageLog) return nullptr;
  return static_cast<QTreeView*>(windows_[static_cast<size_t>(window)]);
}

void InfoPane::ShowStripFor(int listTab) {
  listTab_ = listTab;
  for (int i = 0; i < kListTabCount; ++i) strips_[static_cast<size_t>(i)]->setVisible(i == listTab);
  const int window =
      InfoWindowOfTab(listTab, strips_[static_cast<size_t>(listTab)]->currentIndex());
  if (window >= 0) ShowWindow(window);
}

void InfoPane::ShowWindow(int window) {
  window_ = window;
  stack_->setCurrentIndex(window);
}

int InfoPane::CurrentList() const { return kWindowFocus[window_]; }

bool InfoPane::HasSelectedRow(int list) const {
  for (int window = 0; window < kInfoWindowCount; ++window) {
    if (kWindowFocus[window] != list || list == kFocusNone) continue;
    const QItemSelectionModel* selection = List(window)->selectionModel();
    return selection != nullptr && selection->hasSelection();
  }
  return false;
}

QWidget* InfoPane::FocusWidget() const { return windows_[static_cast<size_t>(window_)]; }

void InfoPane::Refresh(int what, int64_t param) { core_.Refresh(what, param); }

void InfoPane::Command(uint32_t command, int64_t item) { core_.Command(command, item); }

void InfoPane::SetDateColumnTitle(const QString& title) {
  dateColumnTitle_ = title;
  models_[kInfoLinkedDevices]->SetTitle(kLinkedColumnDate, title);
}

void InfoPane::ShowMessageLogChanges(const MessageLogChanges& changes) {
  QTextCursor cursor(log_->document());
  if (changes.cleared) {
    log_->clear();
  } else if (changes.cutChars > 0) {
    cursor.setPosition(0);
    cursor.setPosition(static_cast<int>(changes.cutChars), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  if (changes.lines.empty()) return;
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat normal;
  normal.setForeground(QColor(Qt::black));
  QTextCharFormat error;
  error.setForeground(ColorFromColorRef(kColourErrorLine));
  for (const MessageLogLine& line : changes.lines) {
    cursor.insertText(PaneText(line.text), line.kind == kLogError ? error : normal);
    cursor.insertBlock(QTextBlockFormat(), normal);
  }
  log_->setTextCursor(cursor);
  log_->ensureCursorVisible();
}

// --- the cells ---

QVariant InfoPane::LinkedCell(int row, int column, int role) const {
  const LinkedListRow& device = core_.Linked()[static_cast<size_t>(row)];
  const bool darkAddress = column == kLinkedColumnAddress && device.diskReports;
  switch (role) {
    case Qt::DisplayRole:
      return PaneText(device.texts[static_cast<size_t>(column)]);
    case Qt::DecorationRole:
      if (column == kLinkedColumnState) return ListIcon(device.stateIconId);
      if (column == kLinkedColumnAddress) return ListIcon(device.osIconId);
      if (column == kLinkedColumnOs) return ListIcon(device.whiteListIconId);
      return {};
    case Qt::BackgroundRole:
      return darkAddress ? ColorFromColorRef(kDiskReportCellColour) : AlternateBackground(row);
    case Qt::FontRole:
      return NewDeviceLook(manager_.record, device.newDevice).bold ? boldFont_ : mediumFont_;
    case Qt::ForegroundRole:
      if (darkAddress) return QColor(Qt::white);
      return NewDeviceLook(manager_.record, device.newDevice).red
                 ? ColorFromColorRef(kNewDeviceTextColour)
                 : QColor(Qt::black);
    default:
      return {};
  }
}

QVariant InfoPane::HubHistoryCell(int row, int column, int role) const {
  if (role != Qt::DisplayRole) return {};
  return PaneText(core_.HubHistory()[static_cast<size_t>(row)].texts[static_cast<size_t>(column)]);
}

QVariant InfoPane::ScanDetailCell(int row, int column, int role) const {
  const ScanDetailRow& hub = core_.ScanDetail()[static_cast<size_t>(row)];
  if (role == Qt::DisplayRole) return PaneText(hub.texts[static_cast<size_t>(column)]);
  if (role == Qt::DecorationRole && column == kScanDetailColumnGroup) return ListIcon(hub.iconId);
  return {};
}

QVariant InfoPane::AlertDetailCell(int row, int column, int role) const {
  if (role != Qt::DisplayRole) return {};
  const AlertDetailRow& line = core_.AlertDetail()[static_cast<size_t>(row)];
  return PaneText(column == 0 ? line.item : line.detail);
}

// --- InfoPaneView ---

void InfoPane::ListReset(int window) {
  if (PaneListModel* model = models_[static_cast<size_t>(window)]) model->Reset();
}

void InfoPane::ListSelect(int window, int row) {
  if (QTreeView* list = List(window)) PaneListSelect(list, row);
}

void InfoPane::ListScrollToColumn(int window, int column) {
  if (QTreeView* list = List(window)) PaneListScrollToColumn(list, column);
}

void InfoPane::SetSortIndicator(int column, bool descending) {
  PaneListSortArrow(List(kInfoLinkedDevices), column, descending);
}

uint32_t InfoPane::PopupMenu(const std::vector<PopupItem>& items) {
  return RunPopupMenu(this, items);
}

void InfoPane::FitAlertDetail() {
  QHeaderView* header = List(kInfoAlertDetail)->header();
  header->resizeSection(0, kAlertItemWidth);
  header->resizeSection(
      1, width() < kAlertDetailNarrowPane ? kAlertDetailNarrowWidth : width() - kAlertDetailMargin);
}

void InfoPane::resizeEvent(QResizeEvent* event) {
  PaneWidget::resizeEvent(event);
  FitAlertDetail();
}

// --- the keyboard and the mouse ---

int InfoPane::WindowOfWidget(QObject* watched) const {
  for (int window = 0; window < kInfoWindowCount; ++window) {
    QTreeView* list = List(window);
    if (list != nullptr && (watched == list || watched == list->viewport())) return window;
  }
  return -1;
}

bool InfoPane::eventFilter(QObject* watched, QEvent* event) {
  const int window = WindowOfWidget(watched);
  if (window == kInfoLinkedDevices) {
    QTreeView* list = List(window);
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const std::vector<int> rows = PaneListSelectedRows(list);
        if (!rows.empty()) core_.LinkedOpened(rows.front());
        return true;
      }
    } else if (event->type() == QEvent::KeyRelease) {
      core_.LinkedSelected(PaneListCurrentRow(list));
    }
  }
  return PaneWidget::eventFilter(watched, event);
}

}  // namespace kestrin
