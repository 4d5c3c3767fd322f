#pragma once
// The switch table: one SwitchEntry per registered switching hub, built from the settings record
// at start and after every change of the registrations, and carried from search to search.
//
// Writers: SwitchTableBuild, the search and the A1 poll, each under DataLock or before the worker
// threads start. Network_Scanner and the server monitors read it without the lock.

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/snmp_request_state.h"
#include "engine/core/switch_entry.h"

namespace kestrin {

extern std::array<SwitchEntry, kSwitchTableCapacity> SwitchTable;
extern int SwitchCount;

// The live SNMP request state of each hub, by table position. The request layer keeps a state and
// an id per polled record; a hub's entry cannot hold that record at its file offsets (a state byte
// at 193 and the id at 196), so it lives here, and the entry's two fields are the image written to
// the ".swh" file. Cleared with the table.
extern std::array<SnmpRequestState, kSwitchTableCapacity> SwitchRequests;

// The texts that an entry's reserved text words stand for, by table position, each
// NUL-terminated, empty when the hub has none: its model (the decoded system description that the
// discovery takes), its maker's name (the vendor lookup) and the community the poller uses.
// Cleared with the table; the search clears model and vendor at its start.
inline constexpr size_t kSwitchModelTextBytes = 1024;
inline constexpr size_t kSwitchVendorTextBytes = 128;
struct SwitchTexts {
  char model[kSwitchModelTextBytes];
  char vendor[kSwitchVendorTextBytes];
  char communityInUse[24];
};
extern std::array<SwitchTexts, kSwitchTableCapacity> SwitchTextTable;

// SNMP limits of a table entry.
inline constexpr uint16_t kSwitchMaxRetries = 3;
inline constexpr uint16_t kSwitchMinTimeout = 200;
inline constexpr uint16_t kSwitchMaxTimeout = 1000;

// Clears the table and fills it, in settings order, with every hub slot of the groups in use that
// holds an address (an empty slot does not end its group). Registration and monitoring fields come
// from the slot, clamped; SNMP retries and time-out fall back to the settings' defaults and the
// communities to the built-in ones; each hub's counter block is restored from its ".SW.OCTETS"
// file in the Devs folder. Reads EngineSettings and Folders.
void SwitchTableBuild();

}  // namespace kestrin
