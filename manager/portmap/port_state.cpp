#include "manager/portmap/port_state.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "common/registry.h"
#include "common/res_string.h"
#include "common/snmp_set_integer.h"
#include "common/text_field.h"
#include "common/win_format.h"
#include "manager/engine_link_state.h"
#include "manager/link/engine_request.h"
#include "manager/manager_texts.h"
#include "manager/portmap/port_labels.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

bool Refuse(ManagerUi& ui, uint32_t messageId) {
  ui.MessageBox(MessageKind::kWarning, ResStringText(messageId));
  return true;
}

// The first check that fails shows its warning.
bool PortStateRefused(ManagerUi& ui, uint32_t status, const PortStateHub& hub) {
  if ((status & kEnginePresent) == 0) return Refuse(ui, kMsgEngineNotStarted);
  if ((status & kEngineReady) == 0) return Refuse(ui, kMsgEngineStarting);
  if ((status & kEnginePaused) != 0) return Refuse(ui, kMsgEnginePaused);
  if ((status & kEngineSearching) != 0) return Refuse(ui, kMsgPortChangeSearching);
  if (hub.lastState != 1) return Refuse(ui, kMsgPortChangeHubUnknown);
  return false;
}

uint32_t FreshToken() {
  std::random_device random;
  return static_cast<uint32_t>(random());
}

}  // namespace

std::string PortFallbackCommunity() {
  char value[kRegistryValueBytes] = {};
  if (RegistryReadValue(kHkeyLocalMachine, kRegistryKeyPrimary, kValueFallbackWriteCommunity, value,
                        sizeof value, 0, 0) != 1) {
    return {};
  }
  return value;
}

std::string PortMarkerPath(const std::string& markerFolder, uint32_t token) {
  char name[32];
  std::snprintf(name, sizeof name, "snmp_set.%08X.tmp", token);
  return markerFolder + "/" + name;
}

PortStateRequest PortStateRequestOf(const PortStateHub& hub, const PortStateTarget& port,
                                    const std::string& fallbackCommunity,
                                    const std::string& markerFolder) {
  PortStateRequest request;
  request.entry = port.entry;
  request.newState = port.newState;
  request.ifIndex = port.ifIndex;
  request.switchId = hub.switchId;
  char address[16];
  std::snprintf(address, sizeof address, "%d.%d.%d.%d", hub.address[0], hub.address[1],
                hub.address[2], hub.address[3]);
  request.agentAddress = address;
  const bool own = static_cast<uint8_t>(hub.writeCommunity[0]) >= 0x20;
  request.community = own ? std::string(FieldText(hub.writeCommunity)) : fallbackCommunity;
  request.token = FreshToken();
  request.markerPath = PortMarkerPath(markerFolder, request.token);
  return request;
}

PortStateRequest PortRepollRequestOf(const PortStateRequest& request,
                                     const std::string& markerFolder) {
  PortStateRequest again = request;
  again.pollOnly = true;
  again.pauseMs = kPortRepollPauseMs;
  again.token = FreshToken();
  again.markerPath = PortMarkerPath(markerFolder, again.token);
  return again;
}

MailslotMessage SwitchPollRequestOf(const PortStateRequest& request) {
  MailslotMessage message = EngineRequest("A1");
  PollRequestBody& body = message.body.pollRequest;
  body.switchId = request.switchId;
  body.windowHandle = request.token;
  SetFieldText(body.agentAddress, request.agentAddress);
  SetFieldText(body.markerPath, platform::Utf8ToCp932(request.markerPath));
  return message;
}

PortSetOutcome PortAdminSetRun(const PortStateRequest& request) {
  PortSetOutcome outcome;
  if (platform::Utf8ToCp932(request.markerPath).size() > kMarkerPathMaxBytes) {
    outcome.step = kPortMarkerPathTooLong;
    outcome.lastError = platform::kErrorInvalidName;
    return outcome;
  }
  platform::FileDelete(request.markerPath);
  uint32_t error = 0;
  if (request.pollOnly) {
    std::this_thread::sleep_for(std::chrono::milliseconds(request.pauseMs));
    outcome.sendResult = MailslotWrite(SwitchPollRequestOf(request), &error);
    return outcome;
  }
  char oid[48];
  std::snprintf(oid, sizeof oid, ".1.3.6.1.2.1.2.2.1.7.%u", unsigned{request.ifIndex});
  outcome.step = SnmpSetInteger(oid, {request.agentAddress, request.community,
                                      static_cast<int32_t>(request.newState), request.agentPort});
  if (outcome.step != kSnmpSetDone) {
    outcome.lastError = platform::GetLastError();
    return outcome;
  }
  outcome.sendResult = MailslotWrite(SwitchPollRequestOf(request), &error);
  return outcome;
}

std::u16string PortSetErrorText(const PortSetOutcome& outcome) {
  return FormatWindows(u"(%d, %d)", outcome.step, outcome.lastError);
}

std::u16string PortSetFailureText(uint32_t entry, const PortSetOutcome& outcome) {
  return FormatWindows(u"ポート番号 (%d) の更新でエラーが発生しました。\r\n  エラー情報 : %s",
                       entry + 1, PortSetErrorText(outcome));
}

bool PortSetUnanswered(const PortSetOutcome& outcome) {
  return outcome.step == kSnmpSetSendFailed && outcome.lastError == platform::kErrorTimeout;
}

PortSetReport PortSetReportOf(uint32_t entry, const PortSetOutcome& outcome) {
  PortSetReport report;
  if (PortSetUnanswered(outcome)) {
    report.kind = MessageKind::kWarning;
    report.text = FormatWindows(ResStringText(kMsgPortChangeUnanswered), entry + 1);
    report.waitResult = kPortWaitUnanswered;
  } else {
    report.text = PortSetFailureText(entry, outcome);
  }
  return report;
}

std::optional<uint8_t> PortAdminRead(const PortStateRequest& request) {
  char oid[48];
  std::snprintf(oid, sizeof oid, ".1.3.6.1.2.1.2.2.1.7.%u", unsigned{request.ifIndex});
  int32_t value = 0;
  if (SnmpGetInteger(oid, {request.agentAddress, request.community, 0, request.agentPort},
                     &value) != kSnmpSetDone ||
      value < 1 || value > 255) {
    return std::nullopt;
  }
  return static_cast<uint8_t>(value);
}

bool PortMarkerTaken(const std::string& markerPath) {
  return platform::FileDelete(markerPath) == 0;
}

PortChangeEnd PortStateChange(ManagerUi& ui, uint32_t engineStatus, const PortStateHub& hub,
                              const PortStateTarget& port, const std::string& markerFolder,
                              const std::function<int(const PortStateRequest&)>& runWait,
                              const std::function<bool()>& reloaded, PortStateRequest* sent) {
  if (PortStateRefused(ui, engineStatus, hub)) return kPortChangeNone;
  if (port.newState == kPortDisable && port.hasDevices != 0 &&
      ui.MessageBox(MessageKind::kWarning, ResStringText(kMsgPortChangeHasDevices),
                    MessageButtons::kYesNo) != kAnswerYes) {
    return kPortChangeNone;
  }
  // The engine and the manager reach the hub through this port: switched off, the hub is out of
  // their reach, and only the hub's own console switches it on again.
  if (port.newState == kPortDisable && !port.ownStation.empty() &&
      ui.MessageBox(
          MessageKind::kWarning,
          FormatWindows(ResStringText(kMsgPortChangeOwnStation), port.entry + 1, port.ownStation),
          MessageButtons::kYesNo) != kAnswerYes) {
    return kPortChangeNone;
  }
  PortStateRequest request = PortStateRequestOf(hub, port, PortFallbackCommunity(), markerFolder);
  if (sent != nullptr) *sent = request;
  const int waited = runWait(request);
  if (waited == kPortWaitUnanswered) return kPortChangeUnknown;
  if (waited != kPortWaitPolled) return kPortChangeNone;
  for (int again = 0; !reloaded() && again < kPortRepollMax; ++again) {
    request = PortRepollRequestOf(request, markerFolder);
    if (runWait(request) != kPortWaitPolled) break;
  }
  return kPortChangeReloaded;
}

}  // namespace kestrin
