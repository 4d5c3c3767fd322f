#pragma once
// Hub discovery: before a search polls the registered hubs it asks every one of them for its
// system description (sysDescr.0), all at once. A hub that answers is recognised and only
// recognised hubs are polled; its description is its model text, and the maker named there decides
// which health values the poll asks for.
//
// The model texts and the communities in use are kept beside the switch table, in SwitchTextTable
// (engine/core/switch_table.h): the search clears the model texts at its start and writes them
// into the hubs' ".swh" files.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/switch_entry.h"
#include "engine/core/switch_table.h"
#include "engine/snmp/snmp_request.h"

namespace kestrin {

// A model text holds at most this many bytes, then its NUL.
inline constexpr size_t kModelTextBytes = kSwitchModelTextBytes - 1;

// The texts stored for descriptions that give none.
inline constexpr char kEmptyDescription[] = "Name ????";
inline constexpr char kUnusableDescription[] = "Syntax ????";

// The model text of a hub of the switch table (Shift_JIS, one line); empty when it has none.
std::string_view SwitchModelText(const SwitchEntry& hub);

// The switch table position of a hub's live request state, or -1 when it is none of theirs.
int SwitchIndexOfRequest(const SnmpRequestState* request);

// The community the pollers use for a hub: its read community, or the built-in one when empty.
// The sweep notes it in the hub's texts as the community in use.
std::string_view SwitchCommunityInUse(const SwitchEntry& hub);

// The description an answer carries, as the model text: an OCTET STRING's bytes (at most 1,023),
// converted to Shift_JIS when any byte lies outside 1..0x80, with CR and LF made blanks; an empty
// one gives kEmptyDescription and any other syntax kUnusableDescription.
std::string SwitchDescriptionDecode(const platform::SnmpValue& value);

// Asks every registered hub for its description and waits for all answers (at most 60 s). Returns
// the number of hubs present (recognised hubs and virtual hubs), or -1 when the SNMP session
// cannot be opened. The caller holds DataLock and has cleared the answered and recognised marks.
int SwitchAgentScan();

// Sends the description request to each real hub of the first `switchCount`; 0 when at least one
// request went out, else -1.
int SwitchAgent_BaseSend(int switchCount);

// The sweep's response handler.
void SwhReceived_Func(const SnmpAnswer& answer);

// The sweep's session callback: a hub left unanswered is logged with its address and its
// community as asterisks.
int SnmpApiCallback3(const SnmpCallbackArgs& args);

}  // namespace kestrin
