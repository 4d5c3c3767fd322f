#pragma once
// The port parts of the port map dialog on the screen, over the open state: the 100 port labels,
// the information text with its menu, the linked-device list, and the port-state change with
// its wait. The dialog makes the text and the list, says where the labels go, and is told when
// to repaint its panel and when a state change reloaded the port tables.

#include <QFont>
#include <QRect>
#include <functional>
#include <memory>

#include "manager/portmap/port_map_ports.h"
#include "manager/portmap/qt/port_info_view.h"
#include "manager/portmap/qt/port_labels_view.h"

class QTableView;
class QTimer;
class QTextEdit;
class QWidget;

namespace kestrin {

struct Manager;

class PortMapPortsView {
 public:
  struct Parts {
    QWidget* dialog = nullptr;            // the port map: owns the labels, menus and the wait
    const QWidget* mainWindow = nullptr;  // the wait is placed over it
    QTextEdit* text = nullptr;            // the information text
    QTableView* list = nullptr;           // the linked devices
    std::function<QRect(uint32_t kind, uint32_t index)> cellOf;  // where each label goes
    QFont labelFont;
    std::function<void()> repaintPanel;  // the summary and the panel, not the labels
    std::function<void()> reloaded;      // the port tables were read again after a change
  };

  PortMapPortsView(Manager& manager, PortMapState& state, Parts parts);

  // After the state was opened: numbers the labels, shows the empty port text and no devices.
  void Open();

  PortLabelsView& Labels() { return *labels_; }
  PortDeviceModel& Devices() { return devices_; }

  // What stands in for the information text's menu, for the wait, for this machine's stations
  // and for the read of a port of unknown state, which runs off the GUI thread (tests).
  PortMenuRunner menuRunner = PortMenuExec;
  std::function<int(const PortStateRequest&)> runWait;
  std::function<std::vector<platform::MacAddress>()> ownStations = platform::LocalStationMacs;
  std::function<std::optional<PortStates>(const PortStateRequest&)> readStates = PortStatesSettled;

  // The commands, as the clicks and menus run them.
  void Select(uint32_t kind, uint32_t index);
  void InfoMenu(QPoint globalPos);
  void StateChange(uint32_t newState);
  // While the hub has a port of unknown state: reads it again (every kPortRecheckMs), and once
  // the hub answers, polls the hub through the engine and shows the port anew.
  void Recheck();
  bool Rechecking() const;

 private:
  void Show(const PortInfo& info);
  void Reshow();
  void RecheckDone(const PortStateRequest& request, std::optional<PortStates> states);

  Manager& manager_;
  PortMapState& state_;
  Parts parts_;
  std::unique_ptr<PortLabelsView> labels_;
  PortDeviceModel devices_;
  QTimer* recheckTimer_ = nullptr;
  bool readInFlight_ = false;
};

}  // namespace kestrin
