#include "manager/qt/list_pane.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/qt/draw.h"
#include "manager/manager.h"
#include "manager/qt/info_pane.h"
#include "manager/qt/list_pictures.h"
#include "manager/qt/pane_list.h"
#include "manager/qt/pane_tabs.h"

namespace kestrin {
namespace {

constexpr const char16_t* kTabTexts[kListTabCount] = {
    u"スイッチングハブ一覧",
    u"    検索履歴一覧    ",
    u"  警告デバイス一覧  ",
};

constexpr Qt::Alignment kLeft = Qt::AlignLeft;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight;

const std::vector<PaneColumn> kSwitchColumns = {
    {u"", kCentre},         {u"登録ハブ名称", kLeft},
    {u"IPアドレス", kLeft}, {u"MACアドレス", kCentre},
    {u"ベンダー名", kLeft}, {u"OS名", kLeft},
    {u"ポート数", kRight},  {u"リンク機器数", kRight},
    {u"検知日付", kCentre},
};
const std::vector<PaneColumn> kHistoryColumns = {
    {u"スキャンID", kCentre}, {u"検索種別", kCentre}, {u"開始時刻", kLeft},  {u"終了時刻", kLeft},
    {u"ステータス", kCentre}, {u"所要時間", kCentre}, {u"登録件数", kRight}, {u"応答件数", kRight},
};
const std::vector<PaneColumn> kAlertColumns = {
    {u"IPアドレス", kLeft}, {u"スキャンID", kLeft}, {u"OS名", kLeft},     {u"MACアドレス", kCentre},
    {u"更新回数", kRight},  {u"検知日付", kLeft},   {u"更新日付", kLeft},
};

// The lists' places in the layout file's column widths.
constexpr int kLayoutSwitches = 0;
constexpr int kLayoutAlerts = 1;
constexpr int kLayoutHistory = 2;

}  // namespace

ListPane::ListPane(Manager& manager, QWidget* parent)
    : PaneWidget(manager, Pane::kList, parent),
      core_(manager, *this),
      tabs_(new QTabBar(this)),
      stack_(new QStackedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabs_);
  layout->addWidget(stack_, 1);
  SetPaneTabLook(tabs_, kListTabHeight, kListTabWidening, true);

  struct ListSpec {
    const std::vector<PaneColumn>* columns;
    std::function<int()> count;
    PaneListModel::CellFn cell;
    int layoutList;
    int fixedColumn;
  };
  const ListSpec specs[kListTabCount] = {
      {&kSwitchColumns, [this] { return static_cast<int>(core_.Switches().size()); },
       [this](int r, int c, int role) { return SwitchCell(r, c, role); }, kLayoutSwitches, 0},
      {&kHistoryColumns, [this] { return static_cast<int>(core_.History().size()); },
       [this](int r, int c, int role) { return HistoryCell(r, c, role); }, kLayoutHistory, -1},
      {&kAlertColumns, [this] { return static_cast<int>(core_.Alerts().size()); },
       [this](int r, int c, int role) { return AlertCell(r, c, role); }, kLayoutAlerts, -1},
  };
  for (int tab = 0; tab < kListTabCount; ++tab) {
    const ListSpec& spec = specs[tab];
    tabs_->addTab(PaneText(kTabTexts[tab]));
    auto* model = new PaneListModel(*spec.columns, spec.count, spec.cell, this);
    PaneListLook look;
    uint16_t* widths = manager.layout.columnWidths[spec.layoutList];
    look.widths = widths;
    look.columns = static_cast<int>(spec.columns->size());
    look.fixedColumn = spec.fixedColumn;
    look.multiSelect = tab == kListTabAlerts;
    QTreeView* list = MakePaneList(stack_, model, look, widths);
    if (tab == kListTabAlerts) {
      // Over the alert devices: what the last search said of the stored lists, when it said any.
      auto* page = new QWidget(stack_);
      auto* pageLayout = new QVBoxLayout(page);
      pageLayout->setContentsMargins(0, 0, 0, 0);
      pageLayout->setSpacing(0);
      alertNotice_ = new QLabel(page);
      alertNotice_->setWordWrap(true);
      alertNotice_->setStyleSheet(QStringLiteral("QLabel { color: #a00000; padding: 3px; }"));
      alertNotice_->hide();
      pageLayout->addWidget(alertNotice_);
      pageLayout->addWidget(list, 1);
      stack_->addWidget(page);
    } else {
      stack_->addWidget(list);
    }
    models_[static_cast<size_t>(tab)] = model;
    lists_[static_cast<size_t>(tab)] = list;
    WatchFocus(list);
    list->viewport()->installEventFilter(this);

    connect(list, &QAbstractItemView::clicked, this,
            [this, tab](const QModelIndex& index) { core_.RowChosen(tab, index.row()); });
    connect(list, &QAbstractItemView::doubleClicked, this,
            [this, tab](const QModelIndex& index) { core_.RowDoubleClicked(tab, index.row()); });
    connect(list, &QWidget::customContextMenuRequested, this, [this, tab, list](const QPoint& at) {
      const QModelIndex index = list->indexAt(at);
      if (index.isValid()) core_.RowRightClicked(tab, index.row());
    });
    connect(list->header(), &QHeaderView::sectionClicked, this, [this, tab](int column) {
      core_.ColumnClicked(tab, column);
      // The header moved its arrow on its own; the view state says where it belongs (a column
      // without a sort key leaves it where it was).
      const ViewStateBlock& view = manager_.view;
      if (tab == kListTabSwitches) {
        SetSortIndicator(tab, view.switchSortColumn, view.switchSortDirection != 0);
      } else if (tab == kListTabAlerts) {
        SetSortIndicator(tab, view.alertSortColumn, view.alertSortDirection != 0);
      }
    });
  }
  tabs_->setFont(lists_[kListTabSwitches]->font());
  boldFont_ = lists_[kListTabAlerts]->font();
  boldFont_.setWeight(QFont::Bold);
  mediumFont_ = lists_[kListTabAlerts]->font();
  mediumFont_.setWeight(QFont::Medium);
  WatchFocus(tabs_);
  const uint32_t saved = manager.view.listTab;
  ShowTab(saved < kListTabCount ? static_cast<int>(saved) : kListTabSwitches);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
    if (tab < 0) return;
    manager_.view.listTab = static_cast<uint32_t>(tab);
    stack_->setCurrentIndex(tab);
    if (onTabChanged) onTabChanged(tab);
  });
}

void ListPane::Start(InfoPane* info) {
  core_.SetInfoPane(&info->Core());
  info->Core().SetListPane(&core_);
  core_.Create();
}

int ListPane::CurrentTab() const { return tabs_->currentIndex(); }

void ListPane::ShowTab(int tab) {
  tabs_->setCurrentIndex(tab);
  stack_->setCurrentIndex(tab);
}

bool ListPane::HasSelectedRow(int list) const {
  if (list < 0 || list >= kListTabCount) return false;
  const QItemSelectionModel* selection = List(list)->selectionModel();
  return selection != nullptr && selection->hasSelection();
}

QWidget* ListPane::FocusWidget() const { return List(CurrentTab() < 0 ? 0 : CurrentTab()); }

void ListPane::Refresh(int what, int64_t param) { core_.Refresh(what, param); }

void ListPane::Command(uint32_t command, int64_t item) { core_.Command(command, item); }

void ListPane::SetDateColumnTitle(const QString& title) {
  dateColumnTitle_ = title;
  models_[kListTabSwitches]->SetTitle(kSwitchColumnDate, title);
}

// --- the cells ---

QVariant ListPane::SwitchCell(int row, int column, int role) const {
  const SwitchListRow& hub = core_.Switches()[static_cast<size_t>(row)];
  if (role == Qt::DisplayRole) return PaneText(hub.texts[static_cast<size_t>(column)]);
  if (role == Qt::DecorationRole) {
    if (column == kSwitchColumnIcon) return ListIcon(hub.rowIconId);
    if (column == kSwitchColumnName) return ListIcon(hub.nameIconId);
  }
  return {};
}

QVariant ListPane::HistoryCell(int row, int column, int role) const {
  const HistoryListRow& search = core_.History()[static_cast<size_t>(row)];
  if (role == Qt::DisplayRole) return PaneText(search.texts[static_cast<size_t>(column)]);
  if (role == Qt::DecorationRole && column == kHistoryColumnScanId) return ListIcon(search.iconId);
  return {};
}

QVariant ListPane::AlertCell(int row, int column, int role) const {
  const AlertListRow& device = core_.Alerts()[static_cast<size_t>(row)];
  switch (role) {
    case Qt::DisplayRole:
      return PaneText(device.texts[static_cast<size_t>(column)]);
    case Qt::DecorationRole:
      if (column == kAlertColumnAddress) return ListIcon(device.osIconId);
      if (column == kAlertColumnScanId) return ListIcon(device.scanIconId);
      return {};
    case Qt::BackgroundRole:
      return AlternateBackground(row);
    case Qt::FontRole:
      return NewDeviceLook(manager_.record, device.newDevice).bold ? boldFont_ : mediumFont_;
    case Qt::ForegroundRole:
      return NewDeviceLook(manager_.record, device.newDevice).red
                 ? ColorFromColorRef(kNewDeviceTextColour)
                 : QColor(Qt::black);
    default:
      return {};
  }
}

// --- ListPaneView ---

void ListPane::ListReset(int tab) { models_[static_cast<size_t>(tab)]->Reset(); }

void ListPane::ListSelect(int tab, int row) { PaneListSelect(List(tab), row); }

void ListPane::ListAddToSelection(int tab, int row) { PaneListAdd(List(tab), row); }

void ListPane::ListSelectAll(int tab) { List(tab)->selectAll(); }

std::vector<int> ListPane::ListSelectedRows(int tab) const {
  return PaneListSelectedRows(List(tab));
}

int ListPane::ListFocusedRow(int tab) const { return PaneListCurrentRow(List(tab)); }

void ListPane::ListScrollToColumn(int tab, int column) {
  PaneListScrollToColumn(List(tab), column);
}

void ListPane::SetSortIndicator(int tab, int column, bool descending) {
  PaneListSortArrow(List(tab), column, descending);
}

void ListPane::SetAlertListNotice(std::u16string_view text) {
  alertNotice_->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  alertNotice_->setVisible(!text.empty());
}

uint32_t ListPane::PopupMenu(const std::vector<PopupItem>& items) {
  return RunPopupMenu(this, items);
}

// --- the keyboard and the mouse ---

int ListPane::TabOf(QObject* watched) const {
  for (int tab = 0; tab < kListTabCount; ++tab) {
    QTreeView* list = List(tab);
    if (watched == list || watched == list->viewport()) return tab;
  }
  return -1;
}

bool ListPane::eventFilter(QObject* watched, QEvent* event) {
  const int tab = TabOf(watched);
  if (tab >= 0) {
    QTreeView* list = List(tab);
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool onRow = list->indexAt(mouse->position().toPoint()).isValid();
        if (mouse->button() == Qt::RightButton) {
          // The core decides what a right-click selects (the alert list keeps its selection).
          list->setFocus(Qt::MouseFocusReason);
          return true;
        }
        if (!onRow && mouse->button() == Qt::LeftButton) {
          core_.EmptySpaceClicked(tab);
          return true;
        }
        break;
      }
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
          core_.EnterPressed(tab);
          return true;
        }
        break;
      }
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && !key->isAutoRepeat()) {
          core_.RowChosen(tab, PaneListCurrentRow(list));
        }
        break;
      }
      case QEvent::FocusIn:
        if (watched == list) core_.FocusReceived(tab);
        break;
      default:
        break;
    }
  }
  return PaneWidget::eventFilter(watched, event);
}

}  // namespace kestrin
