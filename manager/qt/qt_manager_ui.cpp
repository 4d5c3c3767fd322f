#include "manager/qt/qt_manager_ui.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "common/qt/file_dialog.h"
#include "common/res_string.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/panes/tree_pane.h"
#include "manager/qt/dialog_table.h"
#include "manager/qt/main_window.h"
#include "manager/qt/progress_dialog.h"
#include "manager/qt/tree_pane.h"

namespace kestrin {

QtManagerUi::QtManagerUi() : gui_(std::make_unique<QObject>()) {}

// Lines that come while the manager ends are dropped.
QtManagerUi::~QtManagerUi() { log_.Stop(); }

void QtManagerUi::Post(std::function<void()> call, int delayMs) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!windowShown_) {
      early_.emplace_back(std::move(call), delayMs);
      return;
    }
  }
  Queue(std::move(call), delayMs);
}

void QtManagerUi::Queue(std::function<void()> call, int delayMs) {
  QObject* gui = gui_.get();
  QMetaObject::invokeMethod(
      gui,
      [gui, call = std::move(call), delayMs] {
        if (delayMs > 0) {
          QTimer::singleShot(delayMs, gui, call);
        } else {
          call();
        }
      },
      Qt::QueuedConnection);
}

int QtManagerUi::MessageBox(MessageKind kind, std::u16string_view text, MessageButtons buttons,
                            MessageOwner owner) {
  QWidget* parent = owner == MessageOwner::kMainWindow ? window_.get() : nullptr;
  return ShowMessageBox(kind, text, buttons, parent);
}

int QtManagerUi::ShowMessageBox(MessageKind kind, std::u16string_view text, MessageButtons buttons,
                                QWidget* owner) {
  if (sink_) return sink_(kind, text, buttons);
  const std::unique_ptr<QMessageBox> box = MessageBoxMake(kind, text, buttons, owner);
  const int answer = box->exec();
  return answer == QMessageBox::Yes  ? kAnswerYes
         : answer == QMessageBox::No ? kAnswerNo
                                     : kAnswerOk;
}

std::unique_ptr<QMessageBox> MessageBoxMake(MessageKind kind, std::u16string_view text,
                                            MessageButtons buttons, QWidget* owner) {
  const char16_t* title = kind == MessageKind::kWarning ? kTitleWarning
                          : kind == MessageKind::kError ? kTitleError
                                                        : kTitleConfirm;
  auto box = std::make_unique<QMessageBox>(
      kind == MessageKind::kError ? QMessageBox::Warning : QMessageBox::Question,
      QString::fromStdU16String(title), QString::fromStdU16String(std::u16string(text)),
      buttons == MessageButtons::kYesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
      owner);
  MessageBoxButtonsName(*box);
  return box;
}

void MessageBoxButtonsName(QMessageBox& box) {
  // Qt names its standard buttons in English; the manager speaks Japanese everywhere else.
  const std::pair<QMessageBox::StandardButton, const char16_t*> names[] = {
      {QMessageBox::Yes, u"はい(&Y)"},
      {QMessageBox::No, u"いいえ(&N)"},
      {QMessageBox::Ok, u"OK"},
  };
  for (const auto& [which, name] : names) {
    if (QAbstractButton* button = box.button(which)) {
      button->setText(QString::fromUtf16(name));
    }
  }
}

// Any thread may append: the line joins the log's text under its lock, and the window is told on
// the GUI thread. Lines that come before the window exists wait for it.
void QtManagerUi::AppendMessageLog(std::u16string_view text, char kind) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!windowShown_) {
      earlyLog_.emplace_back(std::u16string(text), kind);
      return;
    }
  }
  if (log_.Append(text, kind)) Queue([this] { FlushMessageLog(); }, 0);
}

void QtManagerUi::FlushMessageLog() {
  if (window_) window_->ShowMessageLogChanges(log_.TakeChanges());
}

void QtManagerUi::SetCommandEnabled(uint32_t commandId, bool enabled) {
  if (window_) window_->SetCommandEnabled(commandId, enabled);
}

void QtManagerUi::SetCommandText(uint32_t commandId, std::u16string_view text) {
  if (window_) window_->SetCommandText(commandId, text);
}

void QtManagerUi::SetCommandChecked(uint32_t commandId) {
  if (window_) window_->SetCommandChecked(commandId);
}

void QtManagerUi::UpdateMenus(int step) {
  if (window_) window_->UpdateMenus(step);
}

void QtManagerUi::SearchLamp(bool on) {
  if (window_) window_->SetSearchLamp(on);
}

void QtManagerUi::RedrawEngineIcons() {
  if (window_) window_->ShowEngineState();
}

void QtManagerUi::RefreshPane(Pane pane, int what, int64_t param) {
  if (window_) window_->RefreshPane(pane, what, param);
}

void QtManagerUi::ActivatePane(Pane pane, bool update) {
  if (window_) window_->ActivatePane(pane, update);
}

FocusTarget QtManagerUi::FocusedTarget() const {
  return window_ ? window_->Focused() : FocusTarget::kTree;
}

void QtManagerUi::FocusSiteCombo() {
  if (window_) window_->FocusTargetSet(FocusTarget::kSiteCombo);
}

// No device-search window exists in this build, so there is none to bring forward.
void QtManagerUi::ActivateSearchWindow(uint32_t) {}

int QtManagerUi::RunProgressDialog(Manager& manager, int mode) {
  ProgressDialog dialog(manager, *this, mode, window_.get());
  progress_ = &dialog;
  const int result = dialog.Run();
  progress_ = nullptr;
  return result;
}

int QtManagerUi::CreateMainWindow(Manager& manager, int layoutRead, uint32_t* errOut) {
  *errOut = 0;
  window_ = std::make_unique<MainWindow>(manager, *this);
  TreePaneCreate(manager);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  window_->Place(InitialWindowPlacement(manager.layout, layoutRead,
                                        {area.left(), area.top(), area.width(), area.height()}));
  // The held-back lines follow the log's title block, and the held-back calls are queued under
  // the lock, so that none posted meanwhile overtakes them.
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& [text, kind] : earlyLog_) log_.Append(text, kind);
  earlyLog_.clear();
  FlushMessageLog();
  windowShown_ = true;
  for (auto& [call, delayMs] : early_) Queue(std::move(call), delayMs);
  early_.clear();
  return 0;
}

void QtManagerUi::ActivateMainWindow() {
  if (!window_) return;
  if (window_->isMinimized()) window_->showNormal();
  window_->raise();
  window_->activateWindow();
}

void QtManagerUi::CloseMainWindow() {
  if (window_) window_->close();
}

void QtManagerUi::PaneCommand(Pane pane, uint32_t command, int64_t item) {
  if (window_) window_->PaneCommand(pane, command, item);
}

void QtManagerUi::ClearMessageLog() {
  log_.Clear();
  FlushMessageLog();
}

int QtManagerUi::RunDialog(Manager& manager, DialogId dialog, DialogParams& params) {
  if (DialogRunner run = DialogRunnerFind(dialog))
    return run(manager, *this, window_.get(), params);
  // A dialog this build does not have.
  ShowMessageBox(MessageKind::kWarning, ResStringText(kMsgNotAvailable), MessageButtons::kOk,
                 window_.get());
  return kDialogCancelled;
}

int QtManagerUi::RunSaveDialog(const SaveDialogRequest& request, std::u16string& file) {
  if (saveSink_) {
    file = saveSink_(request);
    return file.empty() ? 0 : 1;
  }
  QString chosen;
  auto text = [](std::u16string_view view) {
    return QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
  };
  if (RunFileDialog(window_.get(), text(request.startFolder), chosen, text(request.title),
                    text(request.filter), text(request.defaultExtension), true) != 1) {
    return 0;
  }
  file = chosen.toStdU16String();
  return 1;
}

void QtManagerUi::OpenDocument(const std::u16string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(path)));
}

void QtManagerUi::ShowAbout(std::u16string_view text) {
  if (sink_) {
    sink_(MessageKind::kConfirm, text, MessageButtons::kOk);
    return;
  }
  QMessageBox box(QMessageBox::Information, QString::fromStdU16String(kTitleAbout),
                  QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Ok, window_.get());
  if (window_) box.setIconPixmap(window_->windowIcon().pixmap(64, 64));
  MessageBoxButtonsName(box);
  box.exec();
}

void QtManagerUi::TreeRebuild(bool collapseRoot, bool expandSegments) {
  if (window_) window_->Tree()->Rebuild(collapseRoot, expandSegments);
}

void QtManagerUi::TreeSelect(uint32_t itemData) {
  if (window_) window_->Tree()->Select(itemData);
}

void QtManagerUi::TreeSetNodeText(uint32_t itemData, std::u16string_view text) {
  if (window_) window_->Tree()->SetNodeText(itemData, text);
}

}  // namespace kestrin
