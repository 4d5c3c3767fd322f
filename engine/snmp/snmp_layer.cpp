#include "engine/snmp/snmp_layer.h"

#include <atomic>
#include <cstdio>

#include "platform/win_error.h"

namespace kestrin {
namespace {

std::atomic<SnmpLogWriter> logWriter{nullptr};
std::atomic<bool (*)()> deviceErrorsLogged{nullptr};
std::atomic<void (*)()> resetRecords{nullptr};

std::atomic<uint16_t> agentPort{161};
std::atomic<platform::SnmpVersion> version{platform::SnmpVersion::kV2c};
std::atomic<uint32_t> clockDivisor{1};

}  // namespace

void SnmpSetEngineHooks(const SnmpEngineHooks& hooks) {
  logWriter = hooks.logWrite;
  deviceErrorsLogged = hooks.deviceErrorsLogged;
  resetRecords = hooks.resetRecords;
}

void SnmpLogWrite(char level, const char* functionNumber, const char* messageNumber,
                  const char* functionName, std::string_view text) {
  if (const SnmpLogWriter write = logWriter.load()) {
    write(level, functionNumber, messageNumber, functionName, text);
  }
}

void SnmpLogNumbered(char level, uint32_t functionNumber, uint32_t messageNumber,
                     const char* functionName, std::string_view text) {
  char function[8];
  char message[8];
  std::snprintf(function, sizeof function, "%04u", functionNumber % 10000);
  std::snprintf(message, sizeof message, "%04u", messageNumber % 10000);
  SnmpLogWrite(level, function, message, functionName, text);
}

bool SnmpDeviceErrorsLogged() {
  const auto logged = deviceErrorsLogged.load();
  return logged != nullptr && logged();
}

void SnmpResetRecords() {
  if (const auto reset = resetRecords.load()) reset();
}

void SnmpSetLayerSettings(const SnmpLayerSettings& settings) {
  agentPort = settings.agentPort;
  version = settings.version;
  clockDivisor = settings.clockDivisor == 0 ? 1 : settings.clockDivisor;
}

SnmpLayerSettings SnmpGetLayerSettings() {
  return {agentPort.load(), version.load(), clockDivisor.load()};
}

uint32_t SnmpScaledMs(uint32_t ms) {
  const uint32_t scaled = ms / clockDivisor.load();
  return scaled == 0 ? 1 : scaled;
}

uint32_t SnmpWaitEvent(const platform::StopEvent& event, uint32_t ms) {
  switch (event.Wait(static_cast<int>(SnmpScaledMs(ms)))) {
    case platform::kErrorSuccess:
      return 0;
    case platform::kErrorWaitTimeout:
      return 1;
    default:
      return 2;
  }
}

}  // namespace kestrin
