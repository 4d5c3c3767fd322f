#pragma once
// The port map of one switching hub (dialog 434) over its core (manager/portmap/port_map_state.h):
// the three layout choices, the hub's summary, the drawn panel on its green area with the frame
// lines and the two grids of port labels, the port's information text and its linked devices,
// and "戻る" and "ヘルプ". "戻る" or Enter ends it with 1, Escape or the close box with 2; a
// layout the user changed is written into the hub's layout file when it ends.
//
// Everything is placed in client pixels: the label grids lie where the frame's geometry puts
// them (manager/portmap/port_map_frame.h), so labels and grid lines always agree.

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QRect>
#include <map>
#include <memory>

#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/manager_ui.h"
#include "manager/portmap/port_map_state.h"
#include "manager/portmap/qt/port_map_ports_view.h"

class QPushButton;
class QTableView;
class QTextEdit;

namespace kestrin {

struct Manager;

// Control ids of the dialog besides the layout choices and the summary values.
inline constexpr int kIdPortMapBack = 1;  // "戻る"
inline constexpr int kIdPortMapHelp = 9;  // "ヘルプ"
inline constexpr int kIdPortInfoText = 1105;
inline constexpr int kIdPortDeviceList = 1106;

inline constexpr char16_t kPortMapCaption[] = u"スイッチングハブのポートマップ";
inline constexpr char kPortMapHelpPage[] = "H0311スイッチングハブ.HTM";

class PortMapDialog : public QDialog {
 public:
  // Opens the hub with this switch id: reads its files (PortMapOpen) and fills the controls. The
  // dialog holds the manager's modal flag for its lifetime.
  PortMapDialog(Manager& manager, QWidget* mainWindow, int switchId);
  ~PortMapDialog() override;

  PortMapState& State() { return state_; }
  // The frame's client height H, which places the label grids.
  int FrameHeight() const { return frameHeight_; }

  QComboBox* Choice(int id) const;  // kIdHubType, kIdStartPort, kIdPortMap
  QLabel* SummaryValue(int id) const;
  QTextEdit* InfoText() const { return infoText_; }
  QTableView* DeviceList() const { return deviceList_; }
  QPushButton* BackButton() const { return back_; }
  QPushButton* HelpButton() const { return help_; }
  PortMapPortsView& Ports() { return *ports_; }
  // The grid cell of a port label, and the font of the labels.
  QRect LabelCell(uint32_t kind, uint32_t index) const;
  QFont LabelFont() const { return labelFont_; }

  // Repaints the summary and the panel, not the label grids.
  void RepaintPanel();
  // After the port tables were read again: the new count of links, the panel's lamps.
  void Reloaded();

  void done(int result) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChoicesMake();
  void ChoiceChosen(int id, int selection);
  void ChoicesShow();
  void SummaryMake();
  void SummaryShow();

  ModalDialogScope modal_;
  Manager& manager_;
  QWidget* mainWindow_;
  PortMapState state_;
  int frameHeight_;
  QFont labelFont_;
  std::map<int, QComboBox*> choices_;
  std::map<int, QLabel*> summary_;
  QTextEdit* infoText_ = nullptr;
  QTableView* deviceList_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* help_ = nullptr;
  bool infoTextFocused_ = false;
  std::unique_ptr<PortMapPortsView> ports_;  // the labels, the port text and list, state changes
};

// The runner of the dialog table: the port map of the hub whose switch id is params.first.
int RunPortMap(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
