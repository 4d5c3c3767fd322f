#pragma once
// What the tests of the request layer share: records as the engine's tables hold them, a
// dispatcher and parser written the way the polls write theirs, and a captured log.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/snmp/snmp_request.h"
#include "engine/snmp/snmp_slot.h"
#include "platform/snmp/snmp_oid.h"

namespace kestrin::testing {

// A polled record: its request state, its address text and what its parser stored.
struct PolledRecord {
  SnmpRequestState request;
  char ipText[16] = "127.0.0.1";
  uint8_t probeSentMark = 0;
  platform::SnmpOid column;  // empty: a GET
  std::vector<platform::SnmpVarBind> rows;
  bool parsed = false;

  SnmpTarget Target() { return {&request, ipText, &probeSentMark}; }
};

// The records a test polls; the dispatcher finds a record by the id it holds, as the polls do.
inline std::vector<PolledRecord*> polledRecords;
inline std::mutex polledMutex;

inline PolledRecord* FindById(uint32_t id) {
  std::lock_guard lock(polledMutex);
  for (PolledRecord* r : polledRecords) {
    if (r->request.requestId == id && id != 0) return r;
  }
  return nullptr;
}

// A dispatcher of a sent request, written the way the polls write theirs: the answer is stored
// and ends the exchange.
inline void TestDispatch(const SnmpAnswer& answer) {
  PolledRecord* record = FindById(answer.requestId);
  if (!record) return;
  record->request.requestId = 0;
  const platform::SnmpPdu& pdu = *answer.pdu;
  if (pdu.errorStatus != 0 || pdu.varbinds.empty()) {
    record->request.state = kSnmpErrorStatus;
    answer.event->Set();
    return;
  }
  record->request.state = kSnmpAnswered;
  record->parsed = true;
  record->rows.push_back(pdu.varbinds[0]);
  answer.event->Set();
}

// A row handler written the way the polls write theirs: a record without a column keeps the one
// row of its GET; one with a column keeps the rows in it and ends the walk where they end.
inline SnmpRowHandler KeepRows(PolledRecord& record) {
  return [&record](const platform::SnmpVarBind& vb) {
    record.parsed = true;
    if (!record.column.empty() && !platform::SnmpOidStartsWith(vb.name, record.column)) {
      return false;
    }
    record.rows.push_back(vb);
    return !record.column.empty();
  };
}

// Asks `oidText` for the record as `pduType` in `community` on the shared session (or on
// `slot`), and waits.
inline SnmpExchangeResult Exchange(PolledRecord& record, std::string_view community,
                                   std::string_view oidText, uint32_t pduType,
                                   uint32_t slot = kSnmpSharedSlot,
                                   uint32_t waitMs = kSnmpWalkWaitMs) {
  SnmpExchange exchange;
  exchange.target = record.Target();
  exchange.community = community;
  exchange.oidText = oidText;
  exchange.pduType = pduType;
  exchange.waitMs = waitMs;
  return slot == kSnmpSharedSlot ? SnmpSharedExchange(exchange, KeepRows(record))
                                 : SnmpSlotExchange(slot, exchange, KeepRows(record));
}

struct LogLine {
  char level;
  std::string function;
  std::string text;
};
inline std::vector<LogLine> logLines;
inline std::mutex logMutex;
inline int recordsReset = 0;

inline void CaptureLog(char level, const char*, const char*, const char* function,
                       std::string_view text) {
  std::lock_guard lock(logMutex);
  logLines.push_back({level, function, std::string(text)});
}

// Connects the hooks, points the layer at the agent's port and runs its clock divisor times
// faster; closes every session at the end.
class SnmpLayerFixture : public ::testing::Test {
 protected:
  void UseAgent(uint16_t port, uint32_t divisor,
                platform::SnmpVersion version = platform::SnmpVersion::kV2c) {
    SnmpSetLayerSettings({port, version, divisor});
  }

  void SetUp() override {
    SnmpSetEngineHooks({CaptureLog, [] { ++recordsReset; }});
    std::lock_guard lock(logMutex);
    logLines.clear();
  }

  void TearDown() override {
    SnmpSessionClose();
    for (uint32_t slot = 0; slot < kSnmpSlotCount; ++slot) SnmpSlotClose(slot);
    std::lock_guard lock(polledMutex);
    polledRecords.clear();
    SnmpSetLayerSettings({});
    SnmpSetEngineHooks({});
  }

  PolledRecord& Record(const std::string& column = {}) {
    owned_.push_back(std::make_unique<PolledRecord>());
    PolledRecord& r = *owned_.back();
    if (!column.empty()) {
      EXPECT_TRUE(platform::SnmpOidFromText(column, r.column));
    }
    std::lock_guard lock(polledMutex);
    polledRecords.push_back(&r);
    return r;
  }

  static std::vector<LogLine> Logged() {
    std::lock_guard lock(logMutex);
    return logLines;
  }

 private:
  std::vector<std::unique_ptr<PolledRecord>> owned_;
};

}  // namespace kestrin::testing
