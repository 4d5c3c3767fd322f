#include "manager/portmap/qt/port_map_ports_view.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include "manager/link/engine_status.h"
#include "manager/manager.h"
#include "manager/portmap/port_map_state.h"
#include "manager/portmap/qt/port_state_dialog.h"
#include "platform/codepage.h"

namespace kestrin {

PortMapPortsView::PortMapPortsView(Manager& manager, PortMapState& state, Parts parts)
    : manager_(manager), state_(state), parts_(std::move(parts)) {
  labels_ = std::make_unique<PortLabelsView>(parts_.dialog, parts_.cellOf, parts_.labelFont);
  labels_->selected = [this](uint32_t kind, uint32_t index) { Select(kind, index); };
  labels_->stateChosen = [this](uint32_t newState) { StateChange(newState); };
  labels_->adminStateOf = [this](uint32_t entry) { return PortMapAdminState(state_, entry); };
  runWait = [this](const PortStateRequest& request) {
    return PortStateWaitRun(manager_.ui, parts_.dialog, parts_.mainWindow, request);
  };
  PortTextSetUp(*parts_.text);
  parts_.text->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(parts_.text, &QWidget::customContextMenuRequested, parts_.text,
                   [this](QPoint at) { InfoMenu(parts_.text->mapToGlobal(at)); });
  PortDeviceViewSetUp(*parts_.list, devices_);
  recheckTimer_ = new QTimer(parts_.dialog);
  recheckTimer_->setInterval(kPortRecheckMs);
  QObject::connect(recheckTimer_, &QTimer::timeout, parts_.dialog, [this] { Recheck(); });
}

void PortMapPortsView::Open() {
  labels_->Open(state_.selection);
  state_.portShown = false;
  PortTextShow(*parts_.text, kPortTextEmpty, {});
  devices_.SetRows({}, manager_.record);
  if (PortMapUnknownNext(state_)) recheckTimer_->start();
}

void PortMapPortsView::Show(const PortInfo& info) {
  PortTextShow(*parts_.text, info.text, info.marks);
  devices_.SetRows(info.rows, manager_.record);
}

void PortMapPortsView::Select(uint32_t kind, uint32_t index) {
  parts_.text->clear();
  Show(PortMapSelect(state_, kind, index));
  labels_->Repaint();
  if (parts_.repaintPanel) parts_.repaintPanel();
}

void PortMapPortsView::InfoMenu(QPoint globalPos) {
  const uint32_t chosen =
      menuRunner(parts_.dialog, PortMapInfoMenu(state_), PortMenuPosition(globalPos));
  if (chosen == IDM_PORT_COUNTER_MODE) {
    Show(PortMapCounterModeSwitch(state_));
  } else if (chosen == IDM_PORT_ALERT_CHECK) {
    PortMapAlertCheckSwitch(state_);  // a failed write is not reported; the menu shows the state
  }
}

void PortMapPortsView::Reshow() {
  Show(PortMapSelectedInfo(state_));
  labels_->Repaint();
  if (parts_.reloaded) parts_.reloaded();
}

void PortMapPortsView::StateChange(uint32_t newState) {
  // An engine whose sign of a finished start is closed to this user would count as still
  // starting for ever: say so, with the fix, before anything else.
  const uint32_t status = manager_.link.engineStatus;
  if ((status & kEnginePresent) != 0 && (status & kEngineReady) == 0 &&
      EngineSignClosedTold(manager_)) {
    return;
  }
  const std::string markers = platform::Utf16ToUtf8(manager_.folders.temp);
  const std::vector<platform::MacAddress> own = ownStations();
  const PortChangeEnd end = PortMapStateChange(manager_.ui, manager_.link.engineStatus, state_,
                                               newState, markers, own, runWait);
  if (end == kPortChangeNone) return;
  Reshow();
  if (end == kPortChangeUnknown) recheckTimer_->start();
}

bool PortMapPortsView::Rechecking() const { return recheckTimer_->isActive(); }

void PortMapPortsView::Recheck() {
  if (readInFlight_) return;
  const std::optional<PortStateRequest> next = PortMapUnknownNext(state_);
  if (!next) {
    recheckTimer_->stop();
    return;
  }
  readInFlight_ = true;
  QPointer<QWidget> dialog(parts_.dialog);
  PortWorkerStart([this, dialog, request = *next, read = readStates] {
    const std::optional<PortStates> states = read(request);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, dialog, request, states] {
          if (dialog) RecheckDone(request, states);
        },
        Qt::QueuedConnection);
  });
}

void PortMapPortsView::RecheckDone(const PortStateRequest& request,
                                   std::optional<PortStates> states) {
  readInFlight_ = false;
  if (!states) return;  // still no answer: the timer asks again
  const std::string markers = platform::Utf16ToUtf8(manager_.folders.temp);
  PortMapUnknownAnswered(state_, manager_.link.engineStatus, request, states->admin, markers,
                         runWait);
  Reshow();
  if (!PortMapUnknownNext(state_)) recheckTimer_->stop();
}

}  // namespace kestrin
