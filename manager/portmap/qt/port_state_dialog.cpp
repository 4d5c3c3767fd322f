#include "manager/portmap/qt/port_state_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <atomic>
#include <list>
#include <memory>
#include <thread>

#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/dialogs/qt/dialog_place.h"

namespace kestrin {
namespace {

// The workers of the waits. A wait that ends early does not wait for its worker (a SET without
// an answer takes some seconds); the worker's report then finds no dialog and is dropped. The
// list keeps each thread owned: finished ones are joined when the next starts, the rest when the
// manager ends.
class PortSetWorkers {
 public:
  void Start(std::function<void()> job) {
    workers_.remove_if([](const Entry& entry) { return entry.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::jthread([job = std::move(job), done] {
                          job();
                          done->store(true);
                        }),
                        done});
  }

 private:
  struct Entry {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Entry> workers_;  // GUI thread only
};

PortSetWorkers& Workers() {
  static PortSetWorkers workers;
  return workers;
}

}  // namespace

void PortWorkerStart(std::function<void()> job) { Workers().Start(std::move(job)); }

PortStateDialog::PortStateDialog(ManagerUi& ui, QWidget* owner, const QWidget* placeOver,
                                 const PortStateRequest& request, Worker worker)
    : QDialog(owner),
      ui_(ui),
      placeOver_(placeOver),
      request_(request),
      worker_(std::move(worker)),
      stop_(std::make_shared<platform::StopEvent>()) {
  // Without an event the worker's reads run their course; the wait ends all the same.
  stop_->Create();
  setWindowTitle(DialogText(kPortStateCaption));
  // No close box: only the end of the poll, a failure or Escape end the wait.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                 ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(DialogText(kPortStateWaitText), this));
  timer_.setInterval(kPortMarkerCheckMs);
  connect(&timer_, &QTimer::timeout, this, [this] { MarkerCheck(); });
}

int PortStateDialog::Run() {
  adjustSize();
  DialogPlace(*this, placeOver_, kDialogTopBelowOwner);
  QPointer<PortStateDialog> self(this);
  PortWorkerStart([self, request = request_, worker = worker_, stop = stop_] {
    const PortSetOutcome outcome = worker(request, stop.get());
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, outcome] {
          if (self) self->WorkerDone(outcome);
        },
        Qt::QueuedConnection);
  });
  return exec();
}

void PortStateDialog::WorkerDone(const PortSetOutcome& outcome) {
  if (ended_) return;  // the user left the wait before the worker reported
  if (outcome.step != 0) {
    const PortSetReport report = PortSetReportOf(request_.entry, outcome);
    ui_.MessageBox(report.kind, report.text);
    End(report.waitResult);
    return;
  }
  timer_.start();
}

void PortStateDialog::MarkerCheck() {
  if (PortMarkerTaken(request_.markerPath)) End(kPortWaitPolled);
}

PortStateDialog::~PortStateDialog() { stop_->Set(); }

void PortStateDialog::End(int result) {
  ended_ = true;
  timer_.stop();
  stop_->Set();
  done(result);
}

void PortStateDialog::reject() { End(kPortWaitEnded); }

void PortStateDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

int PortStateWaitRun(ManagerUi& ui, QWidget* owner, const QWidget* mainWindow,
                     const PortStateRequest& request) {
  PortStateDialog dialog(ui, owner, mainWindow, request);
  return dialog.Run();
}

}  // namespace kestrin
