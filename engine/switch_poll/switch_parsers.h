#pragma once
// The parsers of the hub poll's answers, one per query code: each takes the first variable of an
// answer, stores what lies in its column into the poll tables or the hub's entry, and says
// whether the walk it belongs to goes on.
//
// Every index taken from an agent's OID is checked before use: the column is compared arc by arc,
// the index must have the arcs its table gives it, MAC and address arcs are at most 255, and a
// value past a table's capacity is not stored (the walk still goes on).

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/switch_entry.h"
#include "platform/snmp/snmp_types.h"

namespace kestrin {

// Stores one answer of the request `code` for the hub being polled (PollHub). `column` is the
// column (or object) that was asked: the answer must lie in it. True when it did, so that a walk
// of it goes on; false when it did not (a walk left its column, a GET got something else) or the
// code has no column to walk (most health values). Whether the request walks is the step's to
// say.
struct SwitchQuery;
bool SwitchParse(const SwitchQuery& query, const platform::SnmpOid& column, SwitchEntry& hub,
                 const platform::SnmpVarBind& vb);
bool SwitchParse(uint32_t code, const platform::SnmpOid& column, SwitchEntry& hub,
                 const platform::SnmpVarBind& vb);
// As above, in the column the code's row names.
bool SwitchParse(uint32_t code, SwitchEntry& hub, const platform::SnmpVarBind& vb);

// A hub whose agent has no ifNumber: room is kept for as many interface records as a hub holds,
// and once the interface walk is done, SwitchInterfacesCount makes their number its count.
void SwitchInterfacesUncounted(SwitchEntry& hub);
void SwitchInterfacesCount(SwitchEntry& hub);

// ifSpeed of a port faster than it can tell (4.29 Gb/s and up); ifHighSpeed counts megabits.
inline constexpr uint64_t kSaturatedSpeed = 0xFFFFFFFFu;
inline constexpr uint64_t kBitsPerMegabit = 1000000;

namespace detail {

// The OID of dotted text; empty when the text is not an OID.
platform::SnmpOid OidOf(std::string_view text);
// True when `name` lies under `column` (arc by arc); `index` then holds the arcs after it.
bool InColumn(const platform::SnmpOid& name, const platform::SnmpOid& column,
              std::span<const uint32_t>& index);
// A MAC written as six arcs of an index, each at most 255; false when the arcs are not one.
bool MacFromArcs(std::span<const uint32_t> arcs, uint8_t mac[6]);
// A counter's value: a Counter64 whole, anything else as its 32-bit number.
uint64_t CounterNumber(const platform::SnmpValue& value);
// True when the value is an OCTET STRING or an IpAddress of exactly `length` bytes.
bool BytesOfLength(const platform::SnmpValue& value, size_t length);
// An IPv4 address from four arcs (each at most 255), in network order; false when it is not one
// the poll takes (0.0.0.0, 255.255.255.255, multicast and above).
bool AddressFromArcs(std::span<const uint32_t> arcs, uint32_t& addressNet);

// The ifIndex of a row of the interface column in use: the ifIndex column's value, or the row's
// index where another column stands in for it.
uint32_t InterfaceOfRow(const platform::SnmpOid& column, std::span<const uint32_t> index,
                        const platform::SnmpValue& value);

// Notes the hub's interface count and keeps room for its interface records.
void StoreIfNumber(SwitchEntry& hub, uint32_t ifNumber);

// A row of the interface column: a new interface record of the hub (none when the index is
// given twice or the hub's records are full and the interface is no bridge port).
void StoreInterface(std::span<const uint32_t> index, uint32_t ifIndex);

bool ParseBridge(uint32_t code, const platform::SnmpOid& column, SwitchEntry& hub,
                 const platform::SnmpVarBind& vb, bool& walk);
bool ParseInterfaces(uint32_t code, const platform::SnmpOid& column, SwitchEntry& hub,
                     const platform::SnmpVarBind& vb, bool& walk);
bool ParseHealth(uint32_t code, const platform::SnmpOid& column, SwitchEntry& hub,
                 const platform::SnmpVarBind& vb, bool& walk);

}  // namespace detail

}  // namespace kestrin
