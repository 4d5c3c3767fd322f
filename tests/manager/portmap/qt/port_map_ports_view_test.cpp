// The port parts wired into a port map on the offscreen platform: the labels select and show
// their port, the information text's menu switches the counters, and a state change reloads.

#include "manager/portmap/qt/port_map_ports_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTableView>
#include <QTextEdit>
#include <atomic>
#include <cstring>
#include <optional>

#include "manager/manager.h"
#include "manager/portmap/port_map_state.h"
#include "manager/portmap/qt/port_map_dialog.h"
#include "manager/qt/qt_manager_ui.h"
#include "platform/codepage.h"
#include "tests/manager/engine_file_bytes.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

constexpr char kPrefix[] = "C6120005";
const std::string kLines =
    "00001,00011,1,1,0006,01500,000100000000,Port 1,5,0,0,0,0,0,6,0,0,0,0,00-11-22-33-44-01\r\n"
    "00002,00012,2,2,0006,01500,000100000000,Port 2,0,0,0,0,0,0,0,0,0,0,0,00-11-22-33-44-02\r\n";

class PortMapPortsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.SetMessageSink([this](MessageKind, std::u16string_view text, MessageButtons) {
      boxes.emplace_back(text);
      return kAnswerYes;
    });
    savedMode = PortCounterMode;
    PortCounterMode = kCounterTotals;
    manager.link.engineStatus = kEnginePresent | kEngineReady;
    state.switchId = 3;
    state.devs = platform::Utf8ToUtf16(dir.Path());
    SwitchEntry& entry = state.descriptor.row.entry;
    entry.key = 0xC6120005;
    entry.searchState = 1;
    std::strcpy(entry.writeCommunity, "hub-write");
    state.selection = PortSelectionOpen(2, 2);
    testing::WriteWholeFile(dir.File(kPrefix + std::string(".SW.IFINDEX")), kLines);
    ForwardingEntry device{};
    std::memset(device.portIfIndex, 0xFF, sizeof device.portIfIndex);
    device.portIfIndex[0] = 12;
    device.addressHost = 0xC6120010;
    testing::WriteWholeFile(dir.File(kPrefix + std::string(".SW.DEVS")),
                            std::string(reinterpret_cast<const char*>(&device), sizeof device));
    LoadPortTables(state.devs, entry.key, state.tables);
  }
  void TearDown() override {
    PortCounterMode = savedMode;
    PortsOfUnknownState.clear();
  }

  PortMapPortsView::Parts Parts() {
    PortMapPortsView::Parts parts;
    parts.dialog = &dialog;
    parts.mainWindow = &dialog;
    parts.text = &text;
    parts.list = &list;
    parts.cellOf = [](uint32_t kind, uint32_t index) {
      return QRect(82 + 35 * static_cast<int>(index % 25),
                   (kind == kPortPhysical ? 300 : 360) + 25 * static_cast<int>(index / 25), 30, 20);
    };
    parts.labelFont = dialog.font();
    parts.repaintPanel = [this] { ++panelRepaints; };
    parts.reloaded = [this] { ++reloads; };
    return parts;
  }
  // Hub 7 registered at 198.18.0.5, answering its last search with `ports` access ports among
  // `interfaces`, and the interface list `lines`: what the port map opens.
  void RegisteredHub(uint16_t ports, uint16_t interfaces, const std::string& lines) {
    for (const char* folder : {"project", "project/ABCD", "devs"}) {
      ::mkdir(dir.File(folder).c_str(), 0770);
    }
    manager.folders.settings.project = platform::Utf8ToUtf16(dir.File("project"));
    manager.folders.devs = platform::Utf8ToUtf16(dir.File("devs"));
    testing::AddGroup(manager.record, 3, "north", {{{198, 18, 0, 5}, 7, "hub-b"}});
    std::string swh = testing::SwhFile(7, "$1,$GS$2,$Velkor");
    testing::Put8(swh, 0x00, 1);
    testing::Put16(swh, 0x74, ports);
    testing::Put16(swh, 0x76, interfaces);
    testing::WriteWholeFile(dir.File("project/ABCD/00007.swh"), swh);
    testing::WriteWholeFile(dir.File("devs/C6120005.SW.IFINDEX"), lines);
  }
  void Click(PortLabelWidget* label) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4),
                        label->mapToGlobal(QPointF(4, 4)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &release);
  }

  QApplication& application = testing::TestApplication();  // before any widget
  QtManagerUi ui;
  Manager manager{ui};
  testing::TempDir dir;
  PortMapState state;
  QWidget dialog;
  QTextEdit text{&dialog};
  QTableView list{&dialog};
  std::vector<std::u16string> boxes;
  int panelRepaints = 0;
  int reloads = 0;
  uint32_t savedMode = 0;
};

TEST_F(PortMapPortsViewTest, AClickShowsThePortAndItsDevices) {
  PortMapPortsView ports(manager, state, Parts());
  ports.Open();
  EXPECT_EQ(text.toPlainText().toStdU16String(), kPortTextEmpty);
  EXPECT_EQ(ports.Devices().rowCount(), 0);
  EXPECT_EQ(ports.Labels().Label(kPortPhysical, 1)->text, QStringLiteral(" 2"));
  Click(ports.Labels().Label(kPortPhysical, 1));
  EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("InterfaceName:Port 2\n")));
  EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("ConnectCount:  1\n")));
  ASSERT_EQ(ports.Devices().rowCount(), 1);
  EXPECT_EQ(ports.Devices().data(ports.Devices().index(0, 0), Qt::DisplayRole).toString(),
            QStringLiteral("198.18.0.16"));
  EXPECT_EQ(panelRepaints, 1);
  EXPECT_TRUE(state.portShown);
}

TEST_F(PortMapPortsViewTest, TheTextMenuSwitchesTheCounters) {
  PortMapPortsView ports(manager, state, Parts());
  ports.Open();
  std::vector<std::vector<PortMenuItem>> menus;
  ports.menuRunner = [&](QWidget*, const std::vector<PortMenuItem>& items, QPoint) {
    menus.push_back(items);
    return IDM_PORT_COUNTER_MODE;
  };
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), text.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(text.viewport(), &event);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].size(), 1u);  // no port shown yet
  EXPECT_EQ(PortCounterMode, kCounterDifferences);
  EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("InterfaceName:Port 1\n")));
}

// After a state change the panel is told to reload and the selected port's text shows the port
// as the engine's poll found it.
TEST_F(PortMapPortsViewTest, AStateChangeReloadsAndShowsTheSelectedPortAnew) {
  PortMapPortsView ports(manager, state, Parts());
  ports.Open();
  int waits = 0;
  ports.runWait = [&](const PortStateRequest& request) {
    ++waits;
    EXPECT_EQ(request.ifIndex, 12);
    std::string lines = kLines;
    lines.replace(lines.find("00012,2,2"), 9, "00012,1,1");
    testing::WriteWholeFile(dir.File(kPrefix + std::string(".SW.IFINDEX")), lines);
    return kPortWaitPolled;
  };
  Click(ports.Labels().Label(kPortPhysical, 1));
  ASSERT_TRUE(text.toPlainText().contains(QStringLiteral("AdminsStatus:Disable\n")));
  ports.StateChange(kPortEnable);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("AdminsStatus:Enable\n")));
  EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("OperStatus:up\n")));
  // Disabling the port with its device asks first; "No" stops it.
  ui.SetMessageSink([this](MessageKind, std::u16string_view text, MessageButtons) {
    boxes.emplace_back(text);
    return kAnswerNo;
  });
  ports.StateChange(kPortDisable);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(boxes.size(), 1u);
}

// An engine that has finished starting but whose sign of it this user may not open is named, with
// the file and the fix, where the change would say "still starting" for ever; once the sign
// opens, the change goes ahead.
TEST_F(PortMapPortsViewTest, AnEngineSignClosedToTheUserIsNamedBeforeAChange) {
  manager.folders.settings.install = platform::Utf8ToUtf16(dir.Path());
  manager.link.engineStatus = kEnginePresent;
  const std::string signal = dir.File("EngSignal.ctl");
  ASSERT_EQ(::mkfifo(signal.c_str(), 0660), 0);
  PortMapPortsView ports(manager, state, Parts());
  ports.Open();
  int waits = 0;
  ports.runWait = [&](const PortStateRequest&) {
    ++waits;
    return kPortWaitPolled;
  };
  Click(ports.Labels().Label(kPortPhysical, 1));
  ports.StateChange(kPortEnable);
  EXPECT_EQ(waits, 0);
  ASSERT_EQ(boxes.size(), 1u);
  const std::u16string named = u"検索エンジンは起動を終えていますが、起動完了を示すファイル " +
                               platform::Utf8ToUtf16(signal);
  EXPECT_EQ(boxes[0].rfind(named, 0), 0u) << platform::Utf16ToUtf8(boxes[0]);

  ASSERT_EQ(::unlink(signal.c_str()), 0);
  testing::WriteWholeFile(signal, "1");
  boxes.clear();
  ports.StateChange(kPortEnable);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(waits, 1);
}

// A SET whose answer never came shows the port's state as unknown, and the port map reads the
// port again (off the GUI thread) until the hub answers; then the engine polls the hub and the
// port shows the state it gave.
TEST_F(PortMapPortsViewTest, AnUnansweredSetIsReadAgainUntilTheHubAnswers) {
  PortMapPortsView ports(manager, state, Parts());
  ports.ownStations = [] { return std::vector<platform::MacAddress>{}; };
  ports.Open();
  EXPECT_FALSE(ports.Rechecking());
  std::vector<PortStateRequest> waits;
  ports.runWait = [&](const PortStateRequest& request) {
    waits.push_back(request);
    if (!request.pollOnly) return kPortWaitUnanswered;
    std::string lines = kLines;
    lines.replace(lines.find("00012,2,2"), 9, "00012,1,1");
    testing::WriteWholeFile(dir.File(kPrefix + std::string(".SW.IFINDEX")), lines);
    return kPortWaitPolled;
  };
  std::atomic<int> reads{0};
  std::atomic<bool> hubAnswers{false};
  ports.readStates = [&](const PortStateRequest& request) -> std::optional<PortStates> {
    EXPECT_EQ(request.ifIndex, 12);
    ++reads;
    if (!hubAnswers) return std::nullopt;
    return PortStates{kPortStateUp, kPortStateUp};
  };
  Click(ports.Labels().Label(kPortPhysical, 1));
  ports.StateChange(kPortEnable);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("AdminsStatus:Unknown\n")));
  EXPECT_EQ(PortMapAdminState(state, 1), kPortAdminUnknown);
  EXPECT_TRUE(ports.Rechecking());

  // No answer: the port stays unknown.
  ports.Recheck();
  QDeadlineTimer safety(10000);
  while (reads < 1 && !safety.hasExpired()) QCoreApplication::processEvents();
  ASSERT_EQ(reads, 1);
  EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("AdminsStatus:Unknown\n")));

  // The hub answers: the engine is asked for a poll and the port shows its state.
  hubAnswers = true;
  while (!text.toPlainText().contains(QStringLiteral("AdminsStatus:Enable\n")) &&
         !safety.hasExpired()) {
    ports.Recheck();  // nothing while a read is under way
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("AdminsStatus:Enable\n")));
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_TRUE(waits[1].pollOnly);
  EXPECT_EQ(PortMapAdminState(state, 1), kPortStateUp);
  EXPECT_FALSE(ports.Rechecking());
  EXPECT_TRUE(PortsOfUnknownState.empty());
}

// In the port map itself: the labels sit in the dialog's grid cells and a click shows the port.
TEST_F(PortMapPortsViewTest, ThePortMapCarriesTheLabelsInItsGrid) {
  RegisteredHub(2, 2, kLines);

  QWidget mainWindow;
  mainWindow.setGeometry(140, 90, 1000, 700);
  PortMapDialog portMap(manager, &mainWindow, 7);
  PortMapPortsView& ports = portMap.Ports();
  EXPECT_EQ(ports.Labels().Label(kPortPhysical, 1)->geometry(),
            portMap.LabelCell(kPortPhysical, 1));
  EXPECT_EQ(ports.Labels().Label(kPortVirtual, 49)->geometry(),
            portMap.LabelCell(kPortVirtual, 49));
  EXPECT_EQ(ports.Labels().Label(kPortPhysical, 1)->text, QStringLiteral(" 2"));
  EXPECT_TRUE(ports.Labels().Label(kPortPhysical, 2)->text.isEmpty());
  EXPECT_EQ(portMap.DeviceList()->model(), &ports.Devices());
  portMap.show();
  QApplication::processEvents();
  Click(ports.Labels().Label(kPortPhysical, 1));
  EXPECT_TRUE(portMap.InfoText()->toPlainText().contains(QStringLiteral("InterfaceName:Port 2")));
  EXPECT_EQ(PortSelectedEntry(portMap.State().selection), 1u);
  QImage image(portMap.size(), QImage::Format_RGB32);
  portMap.render(&image);
  image.save(QString::fromStdString(testing::ArtifactPath("port_map_ports.png")));
  portMap.done(kDialogCancelled);
}

// A hub of 57 access ports and three VLANs: the panel has no place past 50 ports, and neither do
// the labels. Physical labels stand for ports 1..50, virtual labels for the VLANs; a label
// without a number stands for nothing, and a port whose state the hub did not give offers no
// change.
TEST_F(PortMapPortsViewTest, NoLabelStandsForAPortPastTheFiftieth) {
  std::string lines;
  for (int port = 1; port <= 57; ++port) {
    lines += testing::InterfaceListLine(port, port, port == 5 ? '0' : '1', '1', 6,
                                        "Port " + std::to_string(port));
  }
  for (int vlan = 1; vlan <= 3; ++vlan) {
    lines += testing::InterfaceListLine(65535, 1000 + vlan, '1', '1', 53,
                                        "Vlan " + std::to_string(vlan));
  }
  RegisteredHub(57, 60, lines);

  QWidget mainWindow;
  mainWindow.setGeometry(140, 90, 1000, 700);
  PortMapDialog portMap(manager, &mainWindow, 7);
  PortMapPortsView& ports = portMap.Ports();
  std::vector<std::vector<PortMenuItem>> menus;
  ports.Labels().menuRunner = [&](QWidget*, const std::vector<PortMenuItem>& items, QPoint) {
    menus.push_back(items);
    return 0u;
  };
  portMap.show();
  QApplication::processEvents();
  auto shown = [&] { return portMap.InfoText()->toPlainText(); };

  EXPECT_EQ(ports.Labels().Label(kPortPhysical, 49)->text, QStringLiteral("50"));
  Click(ports.Labels().Label(kPortPhysical, 49));
  EXPECT_TRUE(shown().contains(QStringLiteral("InterfaceName:Port 50\n")));
  EXPECT_EQ(ports.Labels().Label(kPortVirtual, 2)->text, QStringLiteral(" 3"));
  EXPECT_TRUE(ports.Labels().Label(kPortVirtual, 3)->text.isEmpty());
  Click(ports.Labels().Label(kPortVirtual, 0));
  EXPECT_TRUE(shown().contains(QStringLiteral("InterfaceName:Vlan 1\n")));
  EXPECT_EQ(PortSelectedEntry(portMap.State().selection), 57u);

  // The empty labels after the VLANs select nothing: the VLAN stays shown.
  for (uint32_t index : {3u, 7u, 49u}) {
    SCOPED_TRACE(index);
    Click(ports.Labels().Label(kPortVirtual, index));
    EXPECT_EQ(PortSelectedEntry(portMap.State().selection), 57u);
    EXPECT_TRUE(shown().contains(QStringLiteral("InterfaceName:Vlan 1\n")));
  }

  // Port 5's line holds no administrative state: unknown, and its label offers nothing.
  Click(ports.Labels().Label(kPortPhysical, 4));
  EXPECT_TRUE(shown().contains(QStringLiteral("AdminsStatus:Unknown\n")));
  PortLabelWidget* fifth = ports.Labels().Label(kPortPhysical, 4);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(3, 3),
                              fifth->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(fifth, &menuEvent);
  EXPECT_TRUE(menus.empty());
  QImage image(portMap.size(), QImage::Format_RGB32);
  portMap.render(&image);
  image.save(QString::fromStdString(testing::ArtifactPath("port_map_57_ports.png")));
  portMap.done(kDialogCancelled);
}

}  // namespace
}  // namespace kestrin
