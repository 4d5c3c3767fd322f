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
#include "manager/portmap/port_map_data.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/snmp/snmp_types.h"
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

// The port's ifAdminStatus and ifOperStatus objects.
struct PortOids {
  explicit PortOids(uint16_t ifIndex) {
    std::snprintf(admin, sizeof admin, ".1.3.6.1.2.1.2.2.1.7.%u", unsigned{ifIndex});
    std::snprintf(oper, sizeof oper, ".1.3.6.1.2.1.2.2.1.8.%u", unsigned{ifIndex});
  }
  char admin[48];
  char oper[48];
};

// A port's ifAdminStatus or ifOperStatus as the port tables hold it, read as the engine's
// interface file is read: 1 is up, anything else (testing, dormant, ...) down.
uint8_t PortStateOfSnmp(int32_t value) { return value == 1 ? kPortStateUp : kPortStateDown; }

bool Stopped(const platform::StopEvent* stop) {
  return stop != nullptr && stop->Valid() && stop->IsSet();
}

// Pauses between two reads; true when the wait was left meanwhile. Without a usable stop event
// the pause is a plain sleep.
bool PauseStopped(const platform::StopEvent* stop, int pauseMs) {
  if (stop != nullptr && stop->Valid()) {
    const uint32_t waited = stop->Wait(pauseMs);
    if (waited == platform::kErrorSuccess) return true;
    if (waited == platform::kErrorWaitTimeout) return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  return false;
}

// The port's two states in one GET, or nothing when the hub does not answer it.
std::optional<PortStates> PortStatesRead(const PortStateRequest& request) {
  const PortOids oids(request.ifIndex);
  const char* const asked[] = {oids.admin, oids.oper};
  int32_t values[2] = {};
  if (SnmpGetIntegers(asked, {request.agentAddress, request.community, 0, request.agentPort},
                      values) != kSnmpSetDone) {
    return std::nullopt;
  }
  return PortStates{PortStateOfSnmp(values[0]), PortStateOfSnmp(values[1])};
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
  request.operBefore = port.operBefore;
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

PortStateRequest PortPollRequestOf(const PortStateRequest& request,
                                   const std::string& markerFolder) {
  PortStateRequest again = request;
  again.pollOnly = true;
  again.token = FreshToken();
  again.markerPath = PortMarkerPath(markerFolder, again.token);
  return again;
}

MailslotMessage SwitchPollRequestOf(const PortStateRequest& request,
                                    const PortSetOutcome& outcome) {
  MailslotMessage message = EngineRequest("A1");
  PollRequestBody& body = message.body.pollRequest;
  body.switchId = request.switchId;
  body.windowHandle = request.token;
  SetFieldText(body.agentAddress, request.agentAddress);
  if (request.pollOnly) {
    SetFieldText(body.markerPath, platform::Utf8ToCp932(request.markerPath));
    return message;
  }
  body.portIfIndex = request.ifIndex;
  body.portNumber = request.entry + 1;
  body.portNewState = request.newState;
  body.portSetStep = outcome.step;
  body.portSetError = outcome.lastError;
  if (outcome.step != kSnmpSetDone) return message;
  SetFieldText(body.markerPath, platform::Utf8ToCp932(request.markerPath));
  const PortConfirmOutcome& read = outcome.confirm;
  body.portShown = read.stopped      ? kPortShownLeft
                   : read.unanswered ? kPortShownNoAnswer
                   : read.shown      ? kPortShownChange
                   : read.reads > 0  ? kPortShownNotYet
                                     : kPortShownUnread;
  return message;
}

PortSetOutcome PortAdminSetRun(const PortStateRequest& request, const platform::StopEvent* stop) {
  PortSetOutcome outcome;
  if (platform::Utf8ToCp932(request.markerPath).size() > kMarkerPathMaxBytes) {
    outcome.step = kPortMarkerPathTooLong;
    outcome.lastError = platform::kErrorInvalidName;
    return outcome;
  }
  platform::FileDelete(request.markerPath);
  uint32_t error = 0;
  if (request.pollOnly) {
    outcome.sendResult = MailslotWrite(SwitchPollRequestOf(request), &error);
    return outcome;
  }
  const PortOids oids(request.ifIndex);
  outcome.step =
      SnmpSetInteger(oids.admin, {request.agentAddress, request.community,
                                  static_cast<int32_t>(request.newState), request.agentPort});
  if (outcome.step != kSnmpSetDone) {
    outcome.lastError = platform::GetLastError();
    // The engine logs the attempt; it polls nothing for it.
    MailslotWrite(SwitchPollRequestOf(request, outcome), &error);
    return outcome;
  }
  // The engine's poll of the whole hub is worth its cost once the port shows its new state; the
  // two values of the port tell that for a fraction of it. A wait that was left asks for the poll
  // at once: the port has changed on the hub either way.
  outcome.confirm = PortStateConfirm(request, stop);
  outcome.sendResult = MailslotWrite(SwitchPollRequestOf(request, outcome), &error);
  return outcome;
}

bool PortStatesShowChange(uint32_t newState, uint8_t admin, uint8_t oper, uint8_t operBefore) {
  if (newState == kPortDisable) return admin == kPortStateDown && oper == kPortStateDown;
  // A port switched on shows it by its link; one without a link stays down, and the reads end at
  // their limit.
  return admin == kPortStateUp && (oper != kPortStateDown || operBefore != kPortStateDown);
}

PortConfirmOutcome PortStateConfirm(const PortStateRequest& request,
                                    const platform::StopEvent* stop) {
  PortConfirmOutcome outcome;
  for (int read = 0; read < request.confirmReads; ++read) {
    if ((read > 0 && PauseStopped(stop, request.confirmPauseMs)) || Stopped(stop)) {
      outcome.stopped = true;
      return outcome;
    }
    const std::optional<PortStates> states = PortStatesRead(request);
    if (!states) {
      outcome.unanswered = true;
      return outcome;
    }
    ++outcome.reads;
    outcome.shown =
        PortStatesShowChange(request.newState, states->admin, states->oper, request.operBefore);
    if (outcome.shown) return outcome;
  }
  return outcome;
}

std::optional<PortStates> PortStatesSettled(const PortStateRequest& request) {
  std::optional<PortStates> last = PortStatesRead(request);
  for (int read = 1; last && read < request.confirmReads; ++read) {
    std::this_thread::sleep_for(std::chrono::milliseconds(request.confirmPauseMs));
    const std::optional<PortStates> next = PortStatesRead(request);
    if (!next) return std::nullopt;
    if (*next == *last) break;
    last = next;
  }
  return last;
}

std::u16string PortSetErrorText(const PortSetOutcome& outcome) {
  return FormatWindows(u"(%d, %d)", outcome.step, outcome.lastError);
}

std::u16string PortSetCauseText(const PortSetOutcome& outcome) {
  const uint32_t error = outcome.lastError;
  // The step codes of an error status carry it as their last error.
  const auto status = [error](uint32_t messageId) {
    const int32_t value = static_cast<int32_t>(error);
    return FormatWindows(ResStringText(messageId), value,
                         platform::Utf8ToUtf16(platform::SnmpErrorStatusName(value)));
  };
  switch (outcome.step) {
    case kSnmpSetAgentNotOpened:
      return FormatWindows(ResStringText(kMsgPortCauseNotOpened), error);
    case kSnmpSetGetFailed:
    case kSnmpSetSendFailed:
      // SNMPv1 agents drop a request with a community they do not know without a word: to the
      // manager it looks like a hub that cannot be reached.
      if (error == platform::kErrorTimeout)
        return std::u16string(ResStringText(kMsgPortCauseNoAnswer));
      return FormatWindows(ResStringText(kMsgPortCauseNotSent), error);
    case kSnmpSetGetErrorStatus:
      return status(kMsgPortCauseReadRefused);
    case kSnmpSetErrorStatus:
      return status(kMsgPortCauseSetRefused);
    case kSnmpSetNotInteger:
      return std::u16string(ResStringText(kMsgPortCauseNotInteger));
    case kPortMarkerPathTooLong:
      return std::u16string(ResStringText(kMsgPortCauseMarkerTooLong));
    default:
      return {};
  }
}

std::u16string PortSetFailureText(uint32_t entry, const PortSetOutcome& outcome) {
  std::u16string text =
      FormatWindows(u"ポート番号 (%d) の更新でエラーが発生しました。\r\n  エラー情報 : %s",
                    entry + 1, PortSetErrorText(outcome));
  const std::u16string cause = PortSetCauseText(outcome);
  if (!cause.empty()) text += u"\r\n  " + cause;
  return text;
}

bool PortSetUnanswered(const PortSetOutcome& outcome) {
  return SnmpSetUnanswered(outcome.step, outcome.lastError);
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

bool PortMarkerTaken(const std::string& markerPath) {
  return platform::FileDelete(markerPath) == 0;
}

PortChangeEnd PortStateChange(ManagerUi& ui, uint32_t engineStatus, const PortStateHub& hub,
                              const PortStateTarget& port, const std::string& markerFolder,
                              const std::function<int(const PortStateRequest&)>& runWait,
                              const std::function<void()>& reloaded, PortStateRequest* sent) {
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
  const PortStateRequest request =
      PortStateRequestOf(hub, port, PortFallbackCommunity(), markerFolder);
  if (sent != nullptr) *sent = request;
  const int waited = runWait(request);
  if (waited == kPortWaitUnanswered) return kPortChangeUnknown;
  if (waited != kPortWaitPolled) return kPortChangeNone;
  reloaded();
  return kPortChangeReloaded;
}

}  // namespace kestrin
