#include "manager/qt/info_pane.h"

#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/qt/draw.h"
#include "manager/manager.h"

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

QTreeView* MakeList(QWidget* parent) {
  auto* list = new QTreeView(parent);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  return list;
}

}  // namespace

InfoPane::InfoPane(Manager& manager, QWidget* parent)
    : PaneWidget(manager, Pane::kInfo, parent),
      stack_(new QStackedWidget(this)),
      log_(new QPlainTextEdit(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(stack_, 1);
  for (int window = 0; window < kInfoWindowCount; ++window) {
    QWidget* widget = window == kInfoMessageLog ? static_cast<QWidget*>(log_) : MakeList(stack_);
    stack_->addWidget(widget);
    windows_[static_cast<size_t>(window)] = widget;
    WatchFocus(widget);
  }
  log_->setReadOnly(true);
  QPalette palette = log_->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  log_->setPalette(palette);

  for (int listTab = 0; listTab < kListTabCount; ++listTab) {
    auto* strip = new QTabBar(this);
    strip->setShape(QTabBar::RoundedSouth);
    strip->setExpanding(false);
    strip->setDrawBase(false);
    for (const std::u16string& text : kStripTabs[listTab]) {
      strip->addTab(QString::fromStdU16String(text));
    }
    const uint32_t saved = manager.view.infoTabs[listTab];
    strip->setCurrentIndex(saved < static_cast<uint32_t>(strip->count()) ? static_cast<int>(saved)
                                                                         : 0);
    layout->addWidget(strip);
    strips_[static_cast<size_t>(listTab)] = strip;
    WatchFocus(strip);
    connect(strip, &QTabBar::currentChanged, this, [this, listTab](int tab) {
      if (tab < 0 || listTab != listTab_) return;
      manager_.view.infoTabs[listTab] = static_cast<uint32_t>(tab);
      ShowWindow(WindowOf(listTab, tab));
    });
  }
  const uint32_t listTab = manager.view.listTab;
  ShowStripFor(listTab < kListTabCount ? static_cast<int>(listTab) : kListTabSwitches);
}

QTreeView* InfoPane::List(int window) const {
  if (window < 0 || window >= kInfoWindowCount || window == kInfoMessageLog) return nullptr;
  return static_cast<QTreeView*>(windows_[static_cast<size_t>(window)]);
}

int InfoPane::WindowOf(int listTab, int tab) {
  switch (listTab) {
    case kListTabHistory:
      return kInfoScanDetail;
    case kListTabAlerts:
      return kInfoAlertDetail;
    default:
      return tab == 0 ? kInfoLinkedDevices : tab == 1 ? kInfoSwitchHistory : kInfoMessageLog;
  }
}

void InfoPane::ShowStripFor(int listTab) {
  listTab_ = listTab;
  for (int i = 0; i < kListTabCount; ++i) strips_[static_cast<size_t>(i)]->setVisible(i == listTab);
  ShowWindow(WindowOf(listTab, strips_[static_cast<size_t>(listTab)]->currentIndex()));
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

void InfoPane::Refresh(int, int64_t) {}

void InfoPane::AppendMessageLog(std::u16string_view text, char kind) {
  QString line = QString::fromStdU16String(std::u16string(text));
  line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTextCharFormat format;
  format.setForeground(kind == kLogError ? ColorFromColorRef(kColourErrorLine) : QColor(Qt::black));
  QTextCursor cursor(log_->document());
  cursor.movePosition(QTextCursor::End);
  if (!log_->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(line, format);
  log_->setTextCursor(cursor);
  log_->ensureCursorVisible();
}

}  // namespace kestrin
