#include "engine/snmp/snmp_next_request.h"

#include <algorithm>

#include "engine/snmp/snmp_pace.h"
#include "engine/snmp/snmp_request.h"

namespace kestrin {
namespace {

using platform::SnmpPduType;
using platform::SnmpVersion;

// The rows a GETBULK asks: what the pace gives, and in a column whose rows the caller counted no
// more than are still to come and the one past them that shows the column's end; a column longer
// than counted is asked as any other.
int32_t BulkRows(const SnmpAgentProfile& profile, const SnmpAskContext& context) {
  const int32_t rows = SnmpPaceRows(profile.pace, context.rowBytes);
  if (context.rowsExpected <= context.rowsRead) return rows;
  const uint32_t left = context.rowsExpected - context.rowsRead + 1;
  return std::min<int32_t>(rows,
                           static_cast<int32_t>(std::min<uint32_t>(left, kSnmpBulkMaxRepetitions)));
}

// A walk's request by GETNEXT, one row.
void ByGetNext(SnmpAsk& ask) {
  ask.type = SnmpPduType::kGetNext;
  ask.repetitions = 0;
}

}  // namespace

SnmpAsk SnmpFirstAsk(const SnmpAgentProfile& profile, uint32_t pduType, SnmpVersion layerVersion,
                     const SnmpAskContext& context) {
  SnmpAsk ask;
  ask.version = profile.v1Only ? SnmpVersion::kV1 : layerVersion;
  if (pduType != kSnmpPduWalk) {
    ask.type = static_cast<SnmpPduType>(pduType);
  } else if (ask.version == SnmpVersion::kV1 || profile.bulk == kBulkRefused) {
    ByGetNext(ask);
  } else {
    ask.type = SnmpPduType::kGetBulk;
    ask.repetitions = BulkRows(profile, context);
  }
  return ask;
}

SnmpAsk SnmpNextAsk(const SnmpAsk& last, SnmpHeard heard, SnmpAgentProfile& profile,
                    const SnmpAskContext& context) {
  SnmpAsk next = last;
  const bool bulk = last.type == SnmpPduType::kGetBulk;
  switch (heard) {
    case SnmpHeard::kSilence:
      next.again = true;
      if (last.version == SnmpVersion::kV2c && profile.v1Answers && !profile.v1Only) {
        next.version = SnmpVersion::kV1;
        next.v1AfterSilence = true;
        if (bulk) ByGetNext(next);
      } else if (bulk) {
        const int32_t fewer = SnmpPaceSilent(profile.pace, last.repetitions, context.timeoutMs);
        if (profile.bulk != kBulkUsable && ++profile.bulkSilences >= 2) {
          profile.bulk = kBulkRefused;
        }
        if (profile.bulk != kBulkUsable) {
          ByGetNext(next);
        } else {
          next.repetitions = fewer;
        }
      }
      next.sameRequest = next.type == last.type && next.version == last.version &&
                         next.repetitions == last.repetitions;
      return next;
    case SnmpHeard::kTooBig:
      // An agent that cannot fit the rows asked for in its answer is asked for fewer, and its
      // profile keeps the size it sends; one that cannot fit one row is asked by GETNEXT.
      next.repetitions = SnmpPaceTooBig(profile.pace, last.repetitions, context.rowBytes);
      if (next.repetitions == 0) ByGetNext(next);
      next.again = false;
      next.sameRequest = false;
      return next;
    case SnmpHeard::kRefused:
      // An agent that refuses GETBULK (old firmware, small embedded agents) is asked the same
      // rows with GETNEXT. A busy agent may answer genErr once: only a second refusal since the
      // agent last answered a GETBULK makes the rest of the walk, and the agent's later walks, go
      // by GETNEXT.
      if (profile.bulkRefusals < UINT8_MAX) ++profile.bulkRefusals;
      if (profile.bulkRefusals >= 2) {
        profile.bulk = kBulkRefused;
        next.nextOnly = true;
      }
      ByGetNext(next);
      next.again = false;
      next.sameRequest = false;
      return next;
    case SnmpHeard::kAnswered:
      break;
  }
  if (bulk) {
    profile.bulk = kBulkUsable;
    profile.bulkSilences = 0;
    profile.bulkRefusals = 0;
  }
  next.again = false;
  next.sameRequest = false;
  // A walk that went on with GETNEXT after a silence tries GETBULK again, unless the agent is
  // known not to answer it.
  if (!last.nextOnly && last.version != SnmpVersion::kV1 && profile.bulk != kBulkRefused) {
    next.type = SnmpPduType::kGetBulk;
    next.repetitions = BulkRows(profile, context);
  } else {
    ByGetNext(next);
  }
  return next;
}

}  // namespace kestrin
