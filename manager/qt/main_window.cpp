#include "manager/qt/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTreeWidget>

#include "common/environment_load.h"
#include "common/qt/draw.h"
#include "manager/command_handler.h"
#include "manager/command_ids.h"
#include "manager/manager.h"
#include "manager/qt/qt_manager_ui.h"

namespace kestrin {
namespace {

constexpr char16_t kWindowTitle[] = u"Kestrin マネージャー";
constexpr char16_t kMenuFile[] = u"ファイル(&F)";
constexpr char16_t kMenuEngine[] = u"ネットワーク検索エンジン/検索状況(&S)";
constexpr char16_t kItemExit[] = u"アプリケーションの終了(&X)";
constexpr char16_t kItemStartSearch[] = u"スイッチングハブ検索を開始(&S)";
constexpr char16_t kItemStartEngine[] = u"ネットワーク検索エンジンの起動(&R)";
constexpr char16_t kItemStopEngine[] = u"ネットワーク検索エンジンの停止(&S)";
constexpr char16_t kTabMessageLog[] = u"   稼働メッセージ   ";

// Colours of the status pictures and of error lines in the log (0x00BBGGRR).
constexpr uint32_t kColourPresent = 0x0050B000;
constexpr uint32_t kColourPaused = 0x0000A0F0;
constexpr uint32_t kColourLamp = 0x00F07020;
constexpr uint32_t kColourOff = 0x00B0B0B0;
constexpr uint32_t kColourErrorLine = 0x000000EB;  // RGB(235, 0, 0)

QString Text(const char16_t* text) { return QString::fromStdU16String(text); }

// A row of round marks, one colour each.
QPixmap Marks(std::initializer_list<uint32_t> colours) {
  QPixmap pixmap(static_cast<int>(colours.size()) * 16, 14);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  int x = 1;
  for (uint32_t colour : colours) {
    painter.setBrush(ColorFromColorRef(colour));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(x, 1, 12, 12);
    x += 16;
  }
  return pixmap;
}

}  // namespace

MainWindow::MainWindow(Manager& manager, QtManagerUi& ui)
    : manager_(manager),
      ui_(ui),
      fonts_(MakeViewFonts()),
      sides_(new QSplitter(Qt::Horizontal, this)),
      right_(new QSplitter(Qt::Vertical, sides_)),
      tree_(new QTreeWidget(sides_)),
      list_(new QTabWidget(right_)),
      info_(new QTabWidget(right_)),
      log_(new QPlainTextEdit(info_)),
      engineState_(new QLabel(this)),
      lamp_(new QLabel(this)) {
  setWindowTitle(Text(kWindowTitle));

  QMenu* file = menuBar()->addMenu(Text(kMenuFile));
  AddCommand(file, IDM_EXIT, kItemExit);
  QMenu* engine = menuBar()->addMenu(Text(kMenuEngine));
  AddCommand(engine, IDM_START_SEARCH, kItemStartSearch, QKeySequence(Qt::Key_F4));
  engine->addSeparator();
  AddCommand(engine, IDM_START_ENGINE, kItemStartEngine);
  AddCommand(engine, IDM_STOP_ENGINE, kItemStopEngine);

  // The panes: tree on the left, the list above the info pane on the right.
  tree_->setHeaderHidden(true);
  tree_->setFont(fonts_.interface);
  sides_->insertWidget(0, tree_);
  right_->addWidget(list_);
  right_->addWidget(info_);
  log_->setReadOnly(true);
  log_->setFont(fonts_.interface);
  info_->addTab(log_, Text(kTabMessageLog));
  setCentralWidget(sides_);
  sides_->setSizes({manager.layout.splitterX, kDefaultWindowWidth - manager.layout.splitterX});
  right_->setSizes({manager.layout.splitterY, kDefaultWindowHeight - manager.layout.splitterY});
  manager.view.splitterX = manager.layout.splitterX;
  manager.view.splitterY = manager.layout.splitterY;

  statusBar()->addPermanentWidget(lamp_);
  statusBar()->addPermanentWidget(engineState_);
  SetSearchLamp(false);
  ShowEngineState();
  UpdateMenus();
}

MainWindow::~MainWindow() = default;

QAction* MainWindow::AddCommand(QMenu* menu, uint32_t commandId, const char16_t* text,
                                const QKeySequence& shortcut) {
  QAction* action = menu->addAction(Text(text));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  connect(action, &QAction::triggered, this, [this, commandId] { Command(commandId); });
  actions_[commandId] = action;
  return action;
}

void MainWindow::Command(uint32_t commandId) {
  if (commandId == IDM_EXIT) {
    close();
    return;
  }
  MainCommandHandler(manager_, commandId, 0);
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
  const auto found = actions_.find(commandId);
  return found != actions_.end() ? found->second : nullptr;
}

void MainWindow::AppendMessageLog(std::u16string_view text, char kind) {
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

void MainWindow::SetCommandEnabled(uint32_t commandId, bool enabled) {
  if (QAction* action = Action(commandId)) action->setEnabled(enabled);
}

void MainWindow::UpdateMenus() {
  const uint32_t status = manager_.link.engineStatus;
  const bool present = (status & kEnginePresent) != 0;
  SetCommandEnabled(IDM_START_SEARCH, present && (status & kEngineSearching) == 0);
  SetCommandEnabled(IDM_STOP_ENGINE, present);
  SetCommandEnabled(IDM_START_ENGINE, !present);
}

void MainWindow::SetSearchLamp(bool on) {
  lampOn_ = on;
  lamp_->setPixmap(Marks({on ? kColourLamp : kColourOff}));
}

void MainWindow::ShowEngineState() {
  const uint32_t status = manager_.link.engineStatus;
  engineState_->setPixmap(Marks({(status & kEnginePresent) != 0 ? kColourPresent : kColourOff,
                                 (status & kEnginePaused) != 0 ? kColourPaused : kColourOff}));
}

void MainWindow::RefreshPane(Pane, int, int64_t) {}

void MainWindow::closeEvent(QCloseEvent* event) {
  ViewStateBlock& view = manager_.view;
  const QList<int> sides = sides_->sizes();
  const QList<int> right = right_->sizes();
  if (!sides.isEmpty()) view.splitterX = sides.first();
  if (!right.isEmpty()) view.splitterY = right.first();
  const QRect normal = normalGeometry();
  const WindowPlacementRecord placement = PlacementRecordOf(
      {normal.left(), normal.top(), normal.width(), normal.height()}, isMaximized(), isMinimized());
  // Failures to write the view files at exit are not reported: the defaults apply next time.
  SaveViewFiles(manager_.folders.settings, manager_.record, view, placement,
                manager_.layout.columnWidths);
  event->accept();
}

}  // namespace kestrin
