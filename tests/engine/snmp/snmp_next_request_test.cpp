// What an exchange asks next, without sockets: each case starts from a profile, meets a run of
// the agent's replies (an answer that goes on, a silence, tooBig, a refused GETBULK) and reads the
// requests the rule asks on the way, as they would go on the wire. The answers' times are not
// measured here, so the rows a silence or tooBig cut stay cut (the pace's own tests grow them).

#include "engine/snmp/snmp_next_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/snmp/snmp_request.h"

namespace kestrin::testing {
namespace {

using platform::SnmpPduType;
using platform::SnmpVersion;

constexpr uint32_t kTimeoutMs = 2000;
constexpr size_t kRowBytes = 40;  // 35 rows fit in an answer

// A request as a short text: "get", "next", "bulk 35"; " v1" when in v1; " resent" when asked
// once more unchanged (with its id), " again" when asked once more changed.
std::string Wire(const SnmpAsk& ask) {
  std::string text = ask.type == SnmpPduType::kGetBulk   ? "bulk " + std::to_string(ask.repetitions)
                     : ask.type == SnmpPduType::kGetNext ? "next"
                                                         : "get";
  if (ask.version == SnmpVersion::kV1) text += " v1";
  if (ask.again) text += ask.sameRequest ? " resent" : " again";
  return text;
}

SnmpAskContext Context(uint32_t rowsExpected = 0) {
  SnmpAskContext context;
  context.timeoutMs = kTimeoutMs;
  context.rowBytes = kRowBytes;
  context.rowsExpected = rowsExpected;
  return context;
}

// The requests of an exchange asked as pduType that meets `heard` in turn: the first request and
// one after each reply.
std::vector<std::string> Asked(SnmpAgentProfile& profile, uint32_t pduType,
                               const std::vector<SnmpHeard>& heard, uint32_t rowsExpected = 0) {
  SnmpAskContext context = Context(rowsExpected);
  SnmpAsk ask = SnmpFirstAsk(profile, pduType, SnmpVersion::kV2c, context);
  std::vector<std::string> wire{Wire(ask)};
  for (const SnmpHeard h : heard) {
    // An answer that goes on reads the rows it asked (one for a GETNEXT).
    if (h == SnmpHeard::kAnswered) context.rowsRead += std::max(ask.repetitions, 1);
    ask = SnmpNextAsk(ask, h, profile, context);
    wire.push_back(Wire(ask));
  }
  return wire;
}

constexpr SnmpHeard kRows = SnmpHeard::kAnswered;
constexpr SnmpHeard kSilence = SnmpHeard::kSilence;
constexpr SnmpHeard kTooBig = SnmpHeard::kTooBig;
constexpr SnmpHeard kRefused = SnmpHeard::kRefused;

SnmpAgentProfile V1Only() {
  SnmpAgentProfile p;
  p.v1Only = true;
  return p;
}
SnmpAgentProfile V1Answers() {
  SnmpAgentProfile p;
  p.v1Answers = true;
  return p;
}
SnmpAgentProfile Bulk(uint8_t use) {
  SnmpAgentProfile p;
  p.bulk = use;
  return p;
}

TEST(SnmpNextRequestTest, EachReplyOfTheAgentDecidesTheNextRequest) {
  struct Case {
    const char* name;
    SnmpAgentProfile profile;
    uint32_t pduType;
    std::vector<SnmpHeard> heard;
    std::vector<std::string> wire;
    uint32_t rowsExpected = 0;
  };
  const Case cases[] = {
      {"a GET asks once", {}, kSnmpPduGet, {}, {"get"}},
      {"a walk of a v2c agent goes by GETBULK of what fits an answer",
       {},
       kSnmpPduWalk,
       {kRows, kRows},
       {"bulk 35", "bulk 35", "bulk 35"}},
      {"a counted column asks its rows and the one past them",
       {},
       kSnmpPduWalk,
       {},
       {"bulk 11"},
       10},
      {"a v1-only agent is walked by GETNEXT in v1 from the first request",
       V1Only(),
       kSnmpPduWalk,
       {kRows, kSilence},
       {"next v1", "next v1", "next v1 resent"}},
      {"an agent without GETBULK is walked by GETNEXT from the first request",
       Bulk(kBulkRefused),
       kSnmpPduWalk,
       {kRows},
       {"next", "next"}},
      {"a v2c silence of an agent that answered in v1 is asked in v1",
       V1Answers(),
       kSnmpPduWalk,
       {kSilence, kRows},
       {"bulk 35", "next v1 again", "next v1"}},
      {"a lost GETBULK of an agent known to answer GETBULK asks fewer rows",
       Bulk(kBulkUsable),
       kSnmpPduWalk,
       {kSilence, kRows},
       {"bulk 35", "bulk 4 again", "bulk 4"}},
      {"a silence asks a GET again, the same request",
       {},
       kSnmpPduGet,
       {kSilence},
       {"get", "get resent"}},
      {"a GETBULK unanswered while GETBULK is unknown goes on by GETNEXT, then GETBULK again",
       {},
       kSnmpPduWalk,
       {kSilence, kRows, kRows},
       {"bulk 35", "next again", "bulk 4", "bulk 4"}},
      {"a second GETBULK unanswered around answered GETNEXTs: no GETBULK after",
       {},
       kSnmpPduWalk,
       {kSilence, kRows, kSilence, kRows, kRows},
       {"bulk 35", "next again", "bulk 4", "next again", "next", "next"}},
      {"tooBig asks fewer rows",
       {},
       kSnmpPduWalk,
       {kTooBig, kRows},
       {"bulk 35", "bulk 17", "bulk 17"}},
      {"tooBig of one row goes by GETNEXT",
       {},
       kSnmpPduWalk,
       {kTooBig, kTooBig, kTooBig, kTooBig, kTooBig, kTooBig},
       {"bulk 35", "bulk 17", "bulk 8", "bulk 4", "bulk 2", "bulk 1", "next"}},
      {"a refused GETBULK's rows go by GETNEXT, the next request by GETBULK again",
       {},
       kSnmpPduWalk,
       {kRefused, kRows, kRows},
       {"bulk 35", "next", "bulk 35", "bulk 35"}},
      {"a second refusal: the rest of the walk goes by GETNEXT",
       Bulk(kBulkUsable),
       kSnmpPduWalk,
       {kRefused, kRows, kRefused, kRows, kRows},
       {"bulk 35", "next", "bulk 35", "next", "next", "next"}},
      {"a GETBULK answered between two refusals: neither is believed",
       {},
       kSnmpPduWalk,
       {kRefused, kRows, kRows, kRefused, kRows},
       {"bulk 35", "next", "bulk 35", "bulk 35", "next", "bulk 35"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnmpAgentProfile profile = c.profile;
    EXPECT_EQ(Asked(profile, c.pduType, c.heard, c.rowsExpected), c.wire);
  }
}

// What the agent showed stays in its profile for the walks after: GETBULK refused or answered,
// and the size of answer that tooBig taught.
TEST(SnmpNextRequestTest, TheProfileKeepsWhatTheRepliesTaught) {
  SnmpAgentProfile once;
  Asked(once, kSnmpPduWalk, {kRefused, kRows});
  EXPECT_NE(once.bulk, kBulkRefused);
  EXPECT_EQ(Asked(once, kSnmpPduWalk, {}), std::vector<std::string>{"bulk 35"});

  SnmpAgentProfile refused;
  Asked(refused, kSnmpPduWalk, {kRefused, kRows, kRefused});
  EXPECT_EQ(refused.bulk, kBulkRefused);
  EXPECT_EQ(Asked(refused, kSnmpPduWalk, {}), std::vector<std::string>{"next"});

  SnmpAgentProfile answered;
  Asked(answered, kSnmpPduWalk, {kSilence, kRows, kRows});
  EXPECT_EQ(answered.bulk, kBulkUsable);
  EXPECT_EQ(answered.bulkSilences, 0);

  SnmpAgentProfile small;
  Asked(small, kSnmpPduWalk, {kTooBig, kTooBig, kRows});
  EXPECT_EQ(Asked(small, kSnmpPduWalk, {}), std::vector<std::string>{"bulk 8"});
}

// A refusal is tried again at the next search, where it costs one request: a second refusal there
// confirms it at once, an answer unlearns it. An agent that left GETBULK unanswered is not asked it
// again: each try would cost a time-out.
TEST(SnmpNextRequestTest, ANextSearchTriesARefusedGetBulkOnce) {
  struct Case {
    const char* name;
    std::vector<SnmpHeard> learnt;  // the replies of the search before
    std::vector<SnmpHeard> heard;   // the replies of the next search
    std::vector<std::string> wire;
  };
  const Case cases[] = {
      {"refused again",
       {kRefused, kRows, kRefused},
       {kRefused, kRows},
       {"bulk 35", "next", "next"}},
      {"answered now", {kRefused, kRows, kRefused}, {kRows}, {"bulk 35", "bulk 35"}},
      {"left unanswered before", {kSilence, kRows, kSilence, kRows}, {kRows}, {"next", "next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnmpRequestState request;
    Asked(request.profile, kSnmpPduWalk, c.learnt);
    ASSERT_EQ(request.profile.bulk, kBulkRefused);
    SnmpRequestRenew(request);
    EXPECT_EQ(Asked(request.profile, kSnmpPduWalk, c.heard), c.wire);
  }
}

}  // namespace
}  // namespace kestrin::testing
