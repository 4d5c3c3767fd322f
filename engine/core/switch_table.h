#pragma once
// The switch table: one SwitchEntry per registered switching hub, built from the settings record
// at start and after every change of the registrations, and carried from search to search.
//
// The thread that holds DataLock owns the table: SwitchTableBuild (at start, before the workers,
// and after a registration change), the search and the A1 poll write it only under DataLock, and
// read it freely there. SwitchTableLock guards it against threads that do not hold DataLock
// (Network_Scanner, Timer_Scanner, the server monitors): a rebuild changes SwitchCount and the
// entries only while holding it, and those readers take it for every read (SwitchTableSnapshot),
// so that a rebuild never shows them half a table. The search's own updates of an entry (its
// states and counters) are not announced; a reader outside sees each entry as it stood then.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/snmp_request_state.h"
#include "engine/core/switch_entry.h"

namespace kestrin {

extern std::array<SwitchEntry, kSwitchTableCapacity> SwitchTable;
extern int SwitchCount;
// Taken inside DataLock (never the other way round); only the log lock may be taken inside it.
extern std::mutex SwitchTableLock;

// A copy of the table's entries in use, taken under SwitchTableLock: how a thread that does not
// hold DataLock reads the table.
std::vector<SwitchEntry> SwitchTableSnapshot();

// The live SNMP request state of each hub, by table position. The request layer keeps a state and
// an id per polled record; a hub's entry cannot hold that record at its file offsets (a state byte
// at 193 and the id at 196), so it lives here, and the entry's two fields are the image written to
// the ".swh" file. Cleared with the table, but for what was learnt of each hub's agent
// (SnmpAgentProfile): that stays while the rebuilt table asks the hub at the same address in the
// same read community.
extern std::array<SnmpRequestState, kSwitchTableCapacity> SwitchRequests;

// How each hub's last poll ended, by table position: set by the hub poll where a hub's poll ends
// (or found it could not begin), and read by every writer of what the poll learnt: the poll's
// own per-hub files, the search's state, counter and history files and the names of the linked
// devices. None of them decides it again. `unfinished` is cleared at every search's start; the
// record outlives a rebuild of the table for a hub asked at the same address in the same read
// community, as what was learnt of its agent does, and is cleared for any other.
struct SwitchPollRecord {
  // The poll did not finish: it was stopped, cut by its limit, left by its agent or cut short by
  // a request that could not be sent, or it never began. Every file of the hub and its history
  // keep what its last complete poll left them.
  bool unfinished = false;
  // Why the hub tied no MAC to a port where the reason lasts (its agent has no forwarding table,
  // say), as its log line gave it (a text of the poll's own, never freed); null once a poll tied
  // one. The line is written when the reason starts, not at every poll: a router, which has no
  // forwarding table, would else write it at every search.
  const char* noPortReason = nullptr;
};
extern std::array<SwitchPollRecord, kSwitchTableCapacity> SwitchPolls;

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
// file in the Devs folder and its first-detected time from its ".swh" state file. Reads
// EngineSettings and Folders. The new table is made aside and put in place under SwitchTableLock.
void SwitchTableBuild();

// Puts the hub's counter block (but its two alert bytes) back as its ".SW.OCTETS" file in the Devs
// folder holds it, the block of the last search that finished the hub's poll; 0 when the file is
// missing or short. Reads Folders.
void SwitchCounterBlockRestore(SwitchEntry& hub);

}  // namespace kestrin
