#include "engine/switch_poll/switch_health.h"

#include <utility>

#include "engine/snmp/shared_session.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_parsers.h"
#include "engine/switch_poll/switch_poll_sequence.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "engine/switch_poll/switch_vendor.h"

namespace kestrin {
namespace {

using detail::OidOf;

// A maker's instance and, when the agent does not answer it, the column to read the first row
// of instead (a GETNEXT: a GET of a column names no variable).
struct HealthOids {
  const char* cpu;
  const char* cpuColumn;
  const char* memory;
  const char* memoryColumn;
  const char* temperature;
};

constexpr HealthOids kAllied = {oid::kAlliedCpu, oid::kAlliedCpuColumn, oid::kAlliedMemory,
                                oid::kAlliedMemoryColumn, oid::kAlliedTemperature};
constexpr HealthOids kYamaha = {oid::kYamahaCpu, oid::kYamahaCpuColumn, oid::kYamahaMemory,
                                oid::kYamahaMemoryColumn, oid::kYamahaTemperature};

// Asks the instance (query `code`), then the column's first row (query `columnCode`): answered
// once a usable value came; refused when the agent refused both or gave nothing usable in either
// answer; ended when a stop, the poll's limit or the agent's silence cut the asking short, which
// says nothing of the agent.
StepEnd AskValue(SwitchPollStep& ask, uint32_t code, uint32_t columnCode, const char* first,
                 const char* column, const uint8_t& value) {
  for (const auto& [query, oidText] : {std::pair{code, first}, std::pair{columnCode, column}}) {
    const StepOutcome outcome = ask.Ask(query, oidText);
    if (outcome.end == StepEnd::kEnded) return StepEnd::kEnded;
    if (outcome.Answered() && value < kNoValue) return StepEnd::kAnswered;
  }
  return StepEnd::kRefused;
}

}  // namespace

uint8_t HealthAlerts(const SwitchEntry& hub, bool cpuAsked, bool memoryAsked,
                     bool temperatureAsked) {
  if ((hub.monitoringOn & kMonitorHealth) == 0) return 0;
  uint8_t alerts = 0;
  if (cpuAsked && hub.cpuPercent >= 1 && hub.cpuPercent <= 254 &&
      (hub.healthItems & kHealthCpu) != 0 && hub.cpuPercent > hub.cpuThreshold) {
    alerts |= kHealthCpu;
  }
  if (memoryAsked && hub.memoryPercent >= 1 && hub.memoryPercent <= 254 &&
      (hub.healthItems & kHealthMemory) != 0 && hub.memoryPercent > hub.memoryThreshold) {
    alerts |= kHealthMemory;
  }
  if (temperatureAsked && hub.temperature >= 1 && hub.temperature <= 99 &&
      (hub.healthItems & kHealthTemperature) != 0 && hub.temperature > hub.temperatureThreshold) {
    alerts |= kHealthTemperature;
  }
  return alerts;
}

void SwitchHealthPoll(SwitchPollStep& ask, SwitchEntry& hub) {
  const uint8_t vendor = hub.vendorCode;
  const HealthOids* oids = vendor == kVendorAllied   ? &kAllied
                           : vendor == kVendorYamaha ? &kYamaha
                                                     : nullptr;
  if (oids == nullptr && vendor != kVendorCisco) return;

  const bool cpuAsked = CapabilityAsks(hub.cpuCapability);
  if (cpuAsked && vendor == kVendorCisco) {
    // Cisco gives one row per processor; the parser averages them as the walk goes.
    hub.cpuPercent = kNoValue;
    hub.processorRows = 0;
    hub.processorRowMax = 0;
    // A health value's wait, as for every other maker: 6 s of silence.
    ask(kQueryCiscoCpu);
  } else if (cpuAsked) {
    const uint8_t& cpu = hub.cpuPercent;
    if (AskValue(ask, kQueryCpu, kQueryCpuColumn, oids->cpu, oids->cpuColumn, cpu) ==
        StepEnd::kRefused) {
      hub.cpuCapability |= kCapabilityFailed;
    }
  }

  const bool memoryAsked = CapabilityAsks(hub.memoryCapability);
  if (memoryAsked && vendor == kVendorCisco) {
    ask(kQueryCiscoMemoryUsed);
    ask(kQueryCiscoMemoryFree);
  } else if (memoryAsked) {
    const uint8_t& memory = hub.memoryPercent;
    if (AskValue(ask, kQueryMemory, kQueryMemoryColumn, oids->memory, oids->memoryColumn, memory) ==
        StepEnd::kRefused) {
      hub.memoryCapability |= kCapabilityFailed;
    }
  }

  const bool temperatureAsked = CapabilityAsks(hub.temperatureCapability);
  if (temperatureAsked) {
    const StepOutcome outcome = vendor == kVendorCisco
                                    ? ask(kQueryCiscoTemperature)
                                    : ask.Ask(kQueryTemperature, oids->temperature);
    if (outcome.Refused()) hub.temperatureCapability |= kCapabilityFailed;
  }
  hub.healthAlerts |= HealthAlerts(hub, cpuAsked, memoryAsked, temperatureAsked);
}

}  // namespace kestrin
