#include "manager/qt/list_pane.h"

#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "manager/manager.h"

namespace kestrin {
namespace {

constexpr const char16_t* kTabTexts[kListTabCount] = {
    u"スイッチングハブ一覧",
    u"    検索履歴一覧    ",
    u"  警告デバイス一覧  ",
};

}  // namespace

ListPane::ListPane(Manager& manager, QWidget* parent)
    : PaneWidget(manager, Pane::kList, parent),
      tabs_(new QTabBar(this)),
      stack_(new QStackedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabs_);
  layout->addWidget(stack_, 1);
  tabs_->setExpanding(false);
  tabs_->setDrawBase(false);
  for (int tab = 0; tab < kListTabCount; ++tab) {
    tabs_->addTab(QString::fromStdU16String(kTabTexts[tab]));
    auto* list = new QTreeView(stack_);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(tab == kListTabAlerts ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    stack_->addWidget(list);
    lists_[static_cast<size_t>(tab)] = list;
    WatchFocus(list);
  }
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

void ListPane::Refresh(int, int64_t) {}

}  // namespace kestrin
