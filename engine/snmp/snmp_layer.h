#pragma once
// What the request layer needs from the rest of the engine, connected once at start-up, and the
// settings that tests change: the agents' port, the SNMP version and the speed of the clock.

#include <cstdint>
#include <string_view>

#include "platform/snmp/snmp_types.h"
#include "platform/stop_event.h"

namespace kestrin {

// The engine's log: EngineLogWrite's arguments. Texts are Shift_JIS.
using SnmpLogWriter = void (*)(char level, const char* functionNumber, const char* messageNumber,
                               const char* functionName, std::string_view text);

struct SnmpEngineHooks {
  SnmpLogWriter logWrite = nullptr;  // none: nothing is logged
  void (*resetRecords)() = nullptr;  // every hub and device back to kSnmpIdle, id 0
};

// Connects the hooks (the engine calls this once, before the first session opens).
void SnmpSetEngineHooks(const SnmpEngineHooks& hooks);

// Writes one log line through the engine's log, when one is connected.
void SnmpLogWrite(char level, const char* functionNumber, const char* messageNumber,
                  const char* functionName, std::string_view text);
// The same with the function and message numbers given as numbers: each is written as its last
// four digits ("0101").
void SnmpLogNumbered(char level, uint32_t functionNumber, uint32_t messageNumber,
                     const char* functionName, std::string_view text);
// The line of a poll that ended early, with its record's address and the poll's result as the
// function number: cut by its limit (requestLimit requests or timeLimitMs), or its agent stopped
// answering. `spent` is the poll budget's SnmpBudgetSpent; a stop writes nothing (the engine's own
// log says why).
void SnmpLogPollEnd(const char* function, const char* addressText, uint8_t spent,
                    uint32_t requestLimit, uint32_t timeLimitMs, uint32_t result);
// The line of a walk that an answer not moving on ended: the agent's error, which would have had
// the walk asked without end.
void SnmpLogNotMovingOn(const char* function, uint32_t code, const char* addressText,
                        std::string_view oidText);
void SnmpResetRecords();

struct SnmpLayerSettings {
  uint16_t agentPort = 161;
  platform::SnmpVersion version = platform::SnmpVersion::kV2c;
  // Every wait and time-out of the layer runs this many times faster (tests only).
  uint32_t clockDivisor = 1;
};

void SnmpSetLayerSettings(const SnmpLayerSettings& settings);
SnmpLayerSettings SnmpGetLayerSettings();

// A duration of the design, in milliseconds, as the layer's clock runs it.
uint32_t SnmpScaledMs(uint32_t ms);

// Waits on a completion event for a duration of the design: kSnmpWaitSignalled (0), 1 when the
// time ran out, 2 when the wait failed (no event).
uint32_t SnmpWaitEvent(const platform::StopEvent& event, uint32_t ms);

}  // namespace kestrin
