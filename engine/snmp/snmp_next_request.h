#pragma once
// What an exchange asks next of an agent, after what the agent did with the request before: an
// answer that goes on with the walk, a GETBULK refused or answered tooBig, or a request left
// unanswered through its tries. One small rule over plain values and the agent's profile, which
// it also teaches; no sockets and no clock here: the exchange sends, waits and measures, this
// decides (as snmp_pace.h decides the rows).
//
// The rules, in the order the exchange meets them:
// - The first request speaks what the profile learnt: v1 to an agent known to speak only v1, a
//   walk by GETNEXT to one that does not answer GETBULK, else by GETBULK of the rows the pace
//   gives, no more than a counted column still holds.
// - Silence: the same rows are asked once more; in v1 where the agent answered only a v1 question
//   so far (its silence in v2c is then no failure), else a GETBULK with the rows its pace gives
//   after a silence, or, while the agent is not known to answer GETBULK, by GETNEXT (a second
//   GETBULK unanswered around answered GETNEXTs marks it as one that does not). Asked unchanged,
//   it is the same request sent again and keeps its id, so that a late answer to the asking
//   before counts; changed, a late answer to the one before is no answer to it. Each asking's
//   tries go out within the record's time-out as snmp_resend.h says.
// - tooBig: the same rows with fewer in the answer, or by GETNEXT when one row did not fit.
// - Another error status to a GETBULK: the same rows by GETNEXT. An agent refuses GETBULK for
//   good only once it refused a second since it last answered one (a busy agent may answer genErr
//   once): the walk asks GETBULK again after the GETNEXT, and after a second refusal goes on by
//   GETNEXT, as do the agent's later walks (until a later search tries GETBULK once more,
//   snmp_request_state.h).
// - An answer whose rows go on with the walk: the rows after them, by GETBULK unless the agent
//   speaks v1 or refused it, with the rows its pace gives.

#include <cstddef>
#include <cstdint>

#include "engine/core/snmp_request_state.h"
#include "platform/snmp/snmp_types.h"

namespace kestrin {

// One request of an exchange as it goes on the wire.
struct SnmpAsk {
  platform::SnmpPduType type = platform::SnmpPduType::kGet;
  platform::SnmpVersion version = platform::SnmpVersion::kV2c;
  int32_t repetitions = 0;  // GETBULK: the rows asked for
  // The same rows asked once more after a silence: a second silence in a row is the agent's.
  bool again = false;
  // Asked once more unchanged: the same request, sent with the id it had.
  bool sameRequest = false;
  // Asked in v1 because the same went unanswered in v2c: an answer makes the agent v1-only.
  bool v1AfterSilence = false;
  bool nextOnly = false;  // the agent refuses GETBULK: the rest of the walk goes by GETNEXT
};

// What the agent did with the last request.
enum class SnmpHeard : uint8_t {
  kAnswered,  // rows that go on with the walk
  kSilence,   // no answer through its tries
  kTooBig,    // a GETBULK answered tooBig
  kRefused,   // a GETBULK answered with another error status
};

// What the exchange knows besides the profile: the request's settings and the walk so far.
struct SnmpAskContext {
  uint32_t timeoutMs = 0;  // the record's time-out, as the layer's clock runs it
  size_t rowBytes = 0;     // about what a row of the column takes in an answer
  // A column whose rows the caller counted: no request asks more than are still to come and the
  // one past them. 0: not known.
  uint32_t rowsExpected = 0;
  uint32_t rowsRead = 0;
};

// The first request of an exchange asked as pduType (kSnmpPduGet, kSnmpPduGetNext or
// kSnmpPduWalk) in the layer's version.
SnmpAsk SnmpFirstAsk(const SnmpAgentProfile& profile, uint32_t pduType,
                     platform::SnmpVersion layerVersion, const SnmpAskContext& context);

// The request after `last`, which the agent met as `heard`; the profile learns from it.
SnmpAsk SnmpNextAsk(const SnmpAsk& last, SnmpHeard heard, SnmpAgentProfile& profile,
                    const SnmpAskContext& context);

}  // namespace kestrin
