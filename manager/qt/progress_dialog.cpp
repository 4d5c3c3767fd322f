#include "manager/qt/progress_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "manager/dialogs/qt/dialog_place.h"
#include "manager/manager_texts.h"
#include "manager/qt/progress_bar_widget.h"
#include "manager/qt/qt_manager_ui.h"
#include "manager/qt/view_fonts.h"

namespace kestrin {

ProgressDialog::ProgressDialog(Manager& manager, QtManagerUi& ui, int mode, QWidget* mainWindow)
    : QDialog(mainWindow),
      ui_(ui),
      mainWindow_(mainWindow),
      text_(new QLabel(this)),
      bar_(new ProgressBarWidget(this)),
      stop_(new QPushButton(QString::fromStdU16String(kTextStopButton), this)) {
  setWindowTitle(QString::fromStdU16String(kTextProgressDialogTitle));
  // A title but no close button: only the dialog's own ending closes it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(DialogFont());
  text_->setWordWrap(true);
  text_->setMinimumWidth(360);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(new QLabel(QString::fromStdU16String(kTextPleaseWait), this));
  layout->addWidget(bar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(stop_);
  layout->addLayout(buttons);
  bar_->setFixedHeight(20);
  bar_->SetBlocks(kProgressBarBlocks);
  bar_->SetStep(kProgressBarStep);
  bar_->SetInterval(kProgressBarIntervalMs);

  controller_ = std::make_shared<ProgressController>(manager, *this, mode);
  connect(stop_, &QPushButton::clicked, this, [this] { controller_->StopPressed(); });
  timer_.setInterval(kProgressTimerMs);
  connect(&timer_, &QTimer::timeout, this, [this] { controller_->Tick(); });
}

ProgressDialog::~ProgressDialog() = default;

int ProgressDialog::Run() {
  controller_->Init();
  if (controller_->Ended()) return controller_->Result();
  return exec();
}

void ProgressDialog::SetText(std::u16string_view text) {
  text_->setText(QString::fromStdU16String(std::u16string(text)));
}

void ProgressDialog::RemoveStopButton() { stop_->hide(); }

void ProgressDialog::DisableStopButton() { stop_->setEnabled(false); }

bool ProgressDialog::StartTimer() {
  timer_.start();
  return timer_.isActive();
}

void ProgressDialog::StopTimer() { timer_.stop(); }

void ProgressDialog::StopProgressBar() { bar_->setEnabled(false); }

void ProgressDialog::MessageBox(MessageKind kind, std::u16string_view text) {
  ui_.ShowMessageBox(kind, text, MessageButtons::kOk, this);
}

void ProgressDialog::End(int result) {
  ending_ = true;
  done(result);
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
  if (!ending_) event->ignore();
}

void ProgressDialog::showEvent(QShowEvent* event) {
  // Centred over the main window, a fixed distance below the top of its client area, within the
  // screen.
  if (mainWindow_ != nullptr) {
    const QRect owner = mainWindow_->geometry();
    adjustSize();
    const QRect frame(owner.left() + (owner.width() - frameGeometry().width()) / 2,
                      owner.top() + kProgressDialogTop, frameGeometry().width(),
                      frameGeometry().height());
    const QScreen* screen = mainWindow_->screen();
    move(screen != nullptr ? DialogPlaceWithin(frame, screen->availableGeometry())
                           : frame.topLeft());
  }
  QDialog::showEvent(event);
}

}  // namespace kestrin
