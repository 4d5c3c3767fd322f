#pragma once
// The facts of every query of the hub poll, one row each: its code, the column (or object) it
// asks, whether it is asked as a GET, a GETNEXT or a walk, how long the poll waits for it, the
// base of its error in the poll's result, and the parser that stores its answers.

#include <cstdint>

#include "engine/core/switch_entry.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "platform/snmp/snmp_types.h"

namespace kestrin {

// How a query goes on the wire.
enum class QueryShape : uint8_t {
  kGet,   // one object
  kNext,  // the first object past the OID asked
  kWalk,  // a column, row by row (GETBULK, or GETNEXT to a v1 agent)
};

// A parser of a query's answers: stores the variable, and sets walk when it lay in `column`, the
// column (or object) asked (so that a walk of it goes on). See SwitchParse.
using SwitchQueryParser = bool (*)(uint32_t code, const platform::SnmpOid& column, SwitchEntry& hub,
                                   const platform::SnmpVarBind& vb, bool& walk);

struct SwitchQuery {
  uint32_t code = 0;  // SwitchQueryCode
  // The column or object asked; null where the poll chooses it for the hub (the octet counters'
  // width, the maker's health objects, the column that stands in for ifIndex) and names it with
  // the ask.
  const char* column = nullptr;
  QueryShape shape = QueryShape::kGet;
  uint32_t waitMs = 0;
  // Added to the cause of a failure in the poll's result; 0 for a query whose failure is not
  // the poll's (a probe, the health values).
  uint32_t errorBase = 0;
  SwitchQueryParser parser = nullptr;
  bool forwarding = false;  // a walk of the hub's forwarding database
  bool tableOnly = false;   // its failure costs its own table only: the poll goes on
  bool perPort = false;     // a column of one row per interface: its walk asks no more rows
};

// The row of a query code; a row without a parser for a code the poll does not know.
const SwitchQuery& SwitchQueryOf(uint32_t code);

// The column a query's answers must lie in, where its row names one; else empty.
const platform::SnmpOid& SwitchQueryColumn(const SwitchQuery& query);
inline const platform::SnmpOid& SwitchQueryColumn(uint32_t code) {
  return SwitchQueryColumn(SwitchQueryOf(code));
}

// The request layer's PDU type of a shape.
uint32_t SwitchQueryPdu(QueryShape shape);

}  // namespace kestrin
