#include "manager/qt/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "common/environment_load.h"
#include "common/text_field.h"
#include "manager/command_ids.h"
#include "manager/commands/command_handler.h"
#include "manager/link/engine_status.h"
#include "manager/link/search_windows.h"
#include "manager/manager.h"
#include "manager/qt/date_bar.h"
#include "manager/qt/engine_icons.h"
#include "manager/qt/info_pane.h"
#include "manager/qt/list_pane.h"
#include "manager/qt/pane_splitter.h"
#include "manager/qt/pictures.h"
#include "manager/qt/qt_manager_ui.h"
#include "manager/qt/search_lamp.h"
#include "manager/qt/tree_pane.h"
#include "manager/window/date_bar.h"
#include "manager/window/frame_layout.h"
#include "manager/window/main_menu.h"
#include "manager/window/menu_state.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr char16_t kWindowTitle[] = u"Kestrin マネージャー";
constexpr char16_t kSiteLabel[] = u"Remote Kestrin(&P)";

// The delay of each of the menu update's waiting steps.
constexpr int kMenuStepDelayMs = 50;
constexpr int kMenuStepFirst = 5;
constexpr int kMenuStepLast = 3;

// The status bar's four parts end at these x (the last at the right edge).
constexpr int kStatusPartWidths[3] = {160, 380, 240};

// The lines under the menu bar: grey, then white.
constexpr QRgb kSplitterLineGrey = qRgb(150, 150, 150);

QRect Rect(const ScreenRect& r) { return QRect(r.left, r.top, r.width, r.height); }

QRect Shifted(const ScreenRect& r, int dy) { return Rect(r).translated(0, dy); }

}  // namespace

// The area below the menu bar: lays the frame out whenever its size changes, and draws the two
// lines along its top.
class MainWindow::FrameArea : public QWidget {
 public:
  FrameArea(MainWindow& window) : QWidget(&window), window_(window) {}

 protected:
  void resizeEvent(QResizeEvent*) override { window_.LayoutFrame(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QColor(kSplitterLineGrey));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(Qt::white);
    painter.drawLine(0, 1, width() - 1, 1);
  }

 private:
  MainWindow& window_;
};

MainWindow::MainWindow(Manager& manager, QtManagerUi& ui)
    : manager_(manager), ui_(ui), fonts_(MakeViewFonts()) {
  ViewStateBlock& view = manager.view;
  setWindowTitle(QString::fromStdU16String(kWindowTitle));
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);

  frame_ = new FrameArea(*this);
  setCentralWidget(frame_);
  toolbar_ = new QToolBar(frame_);
  toolbar_->setIconSize(QSize(24, 24));
  toolbar_->setMovable(false);

  // The panes and their splitters.
  sides_ = new PaneSplitter(Qt::Horizontal, frame_);
  tree_ = new TreePane(manager, sides_);
  right_ = new PaneSplitter(Qt::Vertical, sides_);
  list_ = new ListPane(manager, right_);
  info_ = new InfoPane(manager, right_);
  sides_->addWidget(tree_);
  sides_->addWidget(right_);
  right_->addWidget(list_);
  right_->addWidget(info_);
  // The panes' minimum sizes are the splitters' limits: 200 pixels from the sides, 160 from the
  // top of the client area and from the bottom.
  tree_->setMinimumWidth(kSplitterSideMargin);
  right_->setMinimumWidth(kSplitterSideMargin - kSplitterWidth);
  list_->setMinimumHeight(kClientTop + kSplitterEndMargin - kPaneTop);
  info_->setMinimumHeight(kSplitterEndMargin - kSplitterWidth);
  sides_->setStretchFactor(0, 0);
  sides_->setStretchFactor(1, 1);
  right_->setStretchFactor(0, 0);
  right_->setStretchFactor(1, 1);
  for (PaneWidget* pane : {static_cast<PaneWidget*>(tree_), static_cast<PaneWidget*>(list_),
                           static_cast<PaneWidget*>(info_)}) {
    pane->onFocus = [this](Pane focused) { PaneFocused(focused); };
  }
  list_->onTabChanged = [this](int tab) {
    info_->ShowStripFor(tab);
    PaneFocused(Pane::kList);
  };
  // The message log opens with its title block; the lists that do not wait for the tree's view
  // are filled.
  for (const std::u16string& line : MessageLogTitleBlock(manager.link.engineStatus)) {
    ui.Log().Append(line, kLogNormal);
  }
  list_->Start(info_);
  for (PaneSplitter* splitter : {sides_, right_}) {
    connect(splitter, &QSplitter::splitterMoved, this, [this] { SplittersMoved(); });
    splitter->onKeyboardDone = [this] { FocusTargetSet(focused_); };
  }

  // The toolbar row and the site row, above the panes (made after them, so they lie on top).
  dateBar_ = new DateBar(manager, frame_);
  dateBar_->onDateColumnTitle = [this](const QString& title) {
    list_->SetDateColumnTitle(title);
    info_->SetDateColumnTitle(title);
  };
  const QString dateTitle = QString::fromStdU16String(DateColumnTitle(manager.record));
  list_->SetDateColumnTitle(dateTitle);
  info_->SetDateColumnTitle(dateTitle);
  lamp_ = new SearchLamp(frame_);
  siteLabel_ = new QLabel(QString::fromStdU16String(kSiteLabel), frame_);
  siteCombo_ = new QComboBox(frame_);
  siteLabel_->setBuddy(siteCombo_);
  engineIcons_ = new EngineIcons(frame_);

  auto command = [this](uint32_t id) { Command(id); };
  menus_ = BuildMainMenus(menuBar(), this, command);
  BuildToolbar(toolbar_, menus_, command);

  auto* status = statusBar();
  status->setSizeGripEnabled(true);
  for (int width : kStatusPartWidths) {
    auto* part = new QLabel(status);
    part->setFixedWidth(width);
    status->addWidget(part);
  }
  status->addWidget(new QLabel(status), 1);

  // The bars as the layout file left them.
  const uint32_t flags = manager.layout.flags;
  view.toolbarShow = (flags & kLayoutFlagToolbar) != 0 ? 5 : 0;
  view.statusBarShow = (flags & kLayoutFlagStatusBar) != 0 ? 5 : 0;
  toolbarShown_ = view.toolbarShow != 0;
  status->setVisible(view.statusBarShow != 0);

  // The tree shows the site's root when a site other than the first was chosen last time.
  if (view.commandByte != 0) {
    view.treeViewMode = 1;
    view.shownGroupId = 0;
    view.commandByte = 0;
  }
  if (QAction* segment = Action(IDM_SEGMENT_VIEW)) {
    segment->setText(QString::fromStdU16String(SegmentViewItemText(view.segmentView != 0)));
  }
  PlaceSortChecks(menus_, view);
  if (menus_.newDevices != nullptr) menus_.newDevices->menuAction()->setEnabled(false);
  const bool whiteList = WhiteListApplicable(manager.folders.settings.install);
  for (const auto& [id, enabled] : MenuStateAtCreation(manager.link.engineStatus, whiteList)) {
    SetCommandEnabled(id, enabled);
  }
  FillSiteCombo();
  ShowEngineState();

  // The splitters where the layout file left them.
  view.splitterX = manager.layout.splitterX;
  view.splitterY = manager.layout.splitterY;
  resize(kDefaultWindowWidth, kDefaultWindowHeight);
  sides_->setSizes({view.splitterX, kDefaultWindowWidth - view.splitterX - kSplitterWidth});
  const int listHeight = view.splitterY - kPaneTop - FrameOffset();
  right_->setSizes({listHeight, kDefaultWindowHeight - kPaneTop - listHeight});
  SplittersMoved();

  // The first recomputation, as the tree pane's first selection asks for it.
  UpdateMenus(kMenuStepFirst);
}

MainWindow::~MainWindow() = default;

int MainWindow::FrameOffset() const { return toolbarShown_ ? 0 : -kClientTop; }

void MainWindow::LayoutFrame() {
  const FrameGeometry frame = FrameLayout(frame_->width(), frame_->height());
  const int dy = FrameOffset();
  toolbar_->setVisible(toolbarShown_);
  dateBar_->SetVisible(toolbarShown_);
  lamp_->setVisible(toolbarShown_);
  if (toolbarShown_) {
    // The buttons take the row's left part, up to the check boxes of the date bar.
    toolbar_->setGeometry(0, 2, std::min(toolbar_->sizeHint().width(), frame.caseBox.left - 8),
                          kClientTop - 4);
    dateBar_->Place(frame);
    lamp_->setGeometry(Rect(frame.searchLamp));
  }
  siteLabel_->setGeometry(Shifted(frame.siteLabel, dy));
  siteCombo_->setGeometry(Shifted(frame.siteCombo, dy));
  engineIcons_->setGeometry(Shifted(frame.engineIcons, dy));
  QRect panes = Shifted(frame.panes, dy);
  panes.setHeight(frame_->height() - panes.top());
  sides_->setGeometry(panes);
}

int MainWindow::SplitterX() const { return sides_->HandlePosition(); }

int MainWindow::SplitterY() const { return right_->HandlePosition() + kPaneTop + FrameOffset(); }

void MainWindow::SplittersMoved() {
  ViewStateBlock& view = manager_.view;
  view.splitterX = SplitterX();
  view.splitterY = SplitterY();
  // The horizontal splitter's y counted from the top of the window's client area.
  const ScreenRect minimum =
      MinimumWindowSize(view.splitterX, view.splitterY + menuBar()->sizeHint().height());
  setMinimumSize(minimum.width, minimum.height);
}

void MainWindow::Command(uint32_t commandId) { MainCommandHandler(manager_, commandId, 0); }

void MainWindow::FocusTargetSet(FocusTarget target) {
  switch (target) {
    case FocusTarget::kTree:
      ActivatePane(Pane::kTree, true);
      return;
    case FocusTarget::kList:
      ActivatePane(Pane::kList, true);
      return;
    case FocusTarget::kInfo:
      ActivatePane(Pane::kInfo, true);
      return;
    case FocusTarget::kSiteCombo:
      focused_ = FocusTarget::kSiteCombo;
      siteCombo_->setFocus(Qt::ShortcutFocusReason);
      return;
  }
}

PaneWidget* MainWindow::PaneOf(Pane pane) const {
  switch (pane) {
    case Pane::kTree:
      return tree_;
    case Pane::kList:
      return list_;
    case Pane::kInfo:
      return info_;
  }
  return tree_;
}

void MainWindow::ActivatePane(Pane pane, bool update) {
  raise();
  activateWindow();
  focused_ = pane == Pane::kTree   ? FocusTarget::kTree
             : pane == Pane::kList ? FocusTarget::kList
                                   : FocusTarget::kInfo;
  PaneWidget* widget = PaneOf(pane);
  if (update) {
    ListFocusForPane(manager_.view, pane, widget->CurrentList());
    RecomputeMenus();
  }
  widget->FocusWidget()->setFocus(Qt::OtherFocusReason);
}

void MainWindow::PaneFocused(Pane pane) {
  focused_ = pane == Pane::kTree   ? FocusTarget::kTree
             : pane == Pane::kList ? FocusTarget::kList
                                   : FocusTarget::kInfo;
  ListFocusForPane(manager_.view, pane, PaneOf(pane)->CurrentList());
  RecomputeMenus();
}

void MainWindow::Place(const WindowPlacement& placement) {
  const ScreenRect& normal = placement.normal;
  setGeometry(normal.left, normal.top, normal.width, normal.height);
  if (placement.maximized) {
    showMaximized();
  } else {
    show();
  }
}

QAction* MainWindow::Action(uint32_t commandId) const {
  const auto found = menus_.actions.find(commandId);
  return found != menus_.actions.end() ? found->second : ToolbarAction(commandId);
}

QAction* MainWindow::ToolbarAction(uint32_t commandId) const {
  const auto found = menus_.toolbarActions.find(commandId);
  return found != menus_.toolbarActions.end() ? found->second : nullptr;
}

QPlainTextEdit* MainWindow::MessageLog() const { return info_->MessageLog(); }

bool MainWindow::SearchLampOn() const { return lamp_->Running(); }

void MainWindow::AppendMessageLog(std::u16string_view text, char kind) {
  ui_.Log().Append(text, kind);
  ui_.FlushMessageLog();
}

void MainWindow::ShowMessageLogChanges(const MessageLogChanges& changes) {
  info_->ShowMessageLogChanges(changes);
}

void MainWindow::SetCommandEnabled(uint32_t commandId, bool enabled) {
  const auto item = menus_.actions.find(commandId);
  if (item != menus_.actions.end()) item->second->setEnabled(enabled);
  if (QAction* button = ToolbarAction(commandId)) button->setEnabled(enabled);
}

void MainWindow::SetCommandText(uint32_t commandId, std::u16string_view text) {
  const auto item = menus_.actions.find(commandId);
  if (item != menus_.actions.end())
    item->second->setText(QString::fromStdU16String(std::u16string(text)));
}

void MainWindow::SetCommandChecked(uint32_t commandId) {
  const auto item = menus_.actions.find(commandId);
  if (item != menus_.actions.end()) item->second->setChecked(true);
}

void MainWindow::UpdateMenus(int step) {
  if (step <= kMenuStepFirst && step >= kMenuStepLast) {
    QTimer::singleShot(kMenuStepDelayMs, this, [this, step] {
      if (step == kMenuStepLast) {
        RecomputeMenus();
      } else {
        UpdateMenus(step - 1);
      }
    });
    return;
  }
  if (step == kMenuUpdateRefillSite) FillSiteCombo();
  RecomputeMenus();
}

void MainWindow::RecomputeMenus() {
  const ViewStateBlock& view = manager_.view;
  MenuStateInput input;
  input.engineStatus = manager_.link.engineStatus;
  input.whiteListApplicable = WhiteListApplicable(manager_.folders.settings.install);
  input.focusedList = ListFocusCurrent(view);
  if (input.focusedList >= kFocusSwitchList && input.focusedList <= kFocusAlertList) {
    input.rowSelected = list_->HasSelectedRow(input.focusedList);
  } else if (input.focusedList != kFocusNone) {
    input.rowSelected = info_->HasSelectedRow(input.focusedList);
  }
  input.hubSelected = view.selectedSwitchId != -1;
  for (const auto& [id, enabled] : MenuStateCompute(input)) SetCommandEnabled(id, enabled);
}

void MainWindow::FillSiteCombo() {
  siteCombo_->clear();
  const std::u16string site = platform::Cp932ToUtf16(FieldText(manager_.record.siteName));
  siteCombo_->addItem(QIcon(SitePicture()), QString::fromStdU16String(site), 0);
  siteCombo_->setCurrentIndex(0);
}

void MainWindow::SetSearchLamp(bool on) {
  if (on) {
    lamp_->Start();
  } else {
    lamp_->Stop();
  }
}

void MainWindow::ShowEngineState() { engineIcons_->SetStatus(manager_.link.engineStatus); }

void MainWindow::PaneCommand(Pane pane, uint32_t command, int64_t item) {
  PaneOf(pane)->Command(command, item);
}

void MainWindow::RefreshPane(Pane pane, int what, int64_t param) {
  PaneOf(pane)->Refresh(what, param);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (SearchWindowRefuses(manager_)) {
    event->ignore();
    return;
  }
  ViewStateBlock& view = manager_.view;
  view.splitterX = SplitterX();
  view.splitterY = SplitterY();
  const QRect normal = normalGeometry();
  const WindowPlacementRecord placement = PlacementRecordOf(
      {normal.left(), normal.top(), normal.width(), normal.height()}, isMaximized(), isMinimized());
  // Failures to write the view files at exit are not reported: the defaults apply next time.
  SaveViewFiles(manager_.folders.settings, manager_.record, view, placement,
                manager_.layout.columnWidths);
  event->accept();
}

}  // namespace kestrin
