#pragma once
// The server monitors' 75 slots and their dispatch. Every device whose monitoring settings file
// ("<MAC>.mail.srv" in the Devs folder) says so gets one ServerMonitor_Thread, which owns one
// slot for as long as it runs: the slot holds the device's MAC, the copy of its DeviceEntry that
// a resource sample fills, and the tables of that sample; the slot's SNMP session is SnmpSlots[n]
// of the request layer.
//
// Only Timer_Scanner's dispatch takes a slot (it writes the MAC, then the in-use word) and only
// the owning thread frees it (in-use word back to 0), so the dispatch reads the slots without a
// lock. The dispatch never starts a second monitor for a MAC that a busy slot watches; a device
// that finds no free slot waits for the next dispatch.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "common/path_arg.h"
#include "engine/core/device_table.h"
#include "engine/device_poll/host_resource_tables.h"
#include "engine/snmp/snmp_slot.h"

namespace kestrin {

inline constexpr uint32_t kMonitorSlotCount = kSnmpSlotCount;

struct MonitorSlot {
  // The device id of the monitored device (from its settings file) while a monitor owns the
  // slot; 0 = free. Device ids are never 0.
  std::atomic<uint32_t> inUse{0};
  uint8_t mac[8] = {};             // written by the dispatch while the slot is free
  DeviceEntry device{};            // the copy a resource sample fills; cleared after each sample
  HostResourceTables tables{};     // the sample's work area, zeroed before each sample
  std::atomic<uint32_t> turns{0};  // turns of the owning monitor so far
};

extern std::array<MonitorSlot, kMonitorSlotCount> MonitorSlots;

// Frees every slot. Only while no monitor runs (the timer's first turn, tests).
void MonitorSlotsClear();

// The dispatch: lists the Devs folder; every regular file whose name ends in ".srv" (any case)
// and that holds a settings file switched on, with a device id, takes the first free slot unless
// a busy slot already watches its MAC; then one ServerMonitor_Thread starts per slot taken.
// Returns the number of monitors started.
int MonitorDispatch(const PathArg& devsFolder);

// How many monitors run now.
uint32_t MonitorsRunning();

// Waits until no monitor runs, at most `timeout`. True when none runs.
bool MonitorsWaitEnded(std::chrono::milliseconds timeout);

// Waits until slot `slot` is free, at most `timeout`. True when it is.
bool MonitorSlotWaitFree(uint32_t slot, std::chrono::milliseconds timeout);

// Called by a monitor as its very last step: frees its slot and wakes the waiters.
void MonitorSlotRelease(uint32_t slot);

}  // namespace kestrin
