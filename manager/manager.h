#pragma once
// The manager's state for one run: its folders, what it knows of the engine, the settings record
// and view files in memory, the tables built from the engine's files, and the objects the process
// holds (the single-instance mutex, the receive and activation slots, the reader thread and the
// engine start). InitInstance fills it, CleanupInstance releases it (manager/link/init_instance.h);
// the Qt layer's windows read it and the core's functions take it by reference.
//
// Everything here belongs to the GUI thread; the reader thread and the engine start only post
// to it (manager/manager_ui.h).

#include <array>
#include <cstdint>
#include <string>
#include <thread>

#include "common/control_record.h"
#include "common/environment_load.h"
#include "common/stamp.h"
#include "common/view_files.h"
#include "manager/engine_link_state.h"
#include "manager/manager_folders.h"
#include "manager/manager_ui.h"
#include "manager/views/alert_table.h"
#include "manager/views/aside_work.h"
#include "manager/views/device_choice.h"
#include "manager/views/linked_device_view.h"
#include "manager/views/switch_status_table.h"
#include "manager/views/tree_nodes.h"
#include "platform/mailslot.h"
#include "platform/named_mutex.h"

namespace kestrin {

// The tables built from the engine's files, from which the panes and dialogs draw: the switch
// status table, the alert table and the linked-device view of the selected hub. The manager
// never asks the engine for data; it rebuilds these from the files (manager/tables/view_tables.h).
struct ViewTables {
  SwitchStatusTable switches;
  AlertTable alerts;
  LinkedDeviceView linked;
};

// Room for the registered hubs: ten groups of ten.
inline constexpr int kMaxSwitches = kMaxGroups * kMaxSwitchesPerGroup;

// The reading of the linked-device view: the thread that reads, the number of the newest reading
// asked for and of the newest one whose end the GUI thread has taken.
struct LinkedDeviceBuild {
  std::jthread thread;
  uint32_t asked = 0;
  uint32_t taken = 0;
};

// The device-search windows open beside the main window (manager/link/search_windows.h), each
// known by a non-zero number in its slot; 0 is a free slot.
inline constexpr int kSearchWindowSlotCount = 10;
using SearchWindowSlots = std::array<uint32_t, kSearchWindowSlotCount>;

struct Manager {
  explicit Manager(ManagerUi& managerUi) : ui(managerUi) {}
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  ManagerUi& ui;
  ManagerFolders folders;
  EngineLinkState link;

  ControlRecord record{};       // the settings record (KestrinBase.ctl)
  WindowLayoutRecord layout{};  // KestrinShow.ctl as read at start
  ViewStateBlock view{};        // KestrinView.ctl, live
  DeviceChoices chosen;         // the selected devices' whole keys, beside the view's ids
  EnvironmentLoadResult environment;
  ViewTables tables;
  StampRecordW dateFilter{};          // the day the date bar shows; today at start
  TreeNodes tree;                     // the tree pane's nodes and segments
  SearchWindowSlots searchWindows{};  // open device-search windows
  std::u16string exportFolder;        // the folder of the last CSV export

  // Held for the whole run; released in reverse order.
  platform::NamedMutex instanceMutex;     // "TarqMainMultexQX"
  platform::MailslotReceiver activation;  // a second start's wish to bring this one forward
  platform::MailslotReceiver slot;        // "Kestrin_gui"
  std::jthread reader;                    // manager/link/engine_reader.h
  std::jthread engineStart;               // manager/link/engine_start.h
  LinkedDeviceBuild linkedBuild;          // manager/tables/view_tables.h
  AsideQueue csvExports;                  // manager/panes/devices_csv.h
};

}  // namespace kestrin
