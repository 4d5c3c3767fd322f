#include "engine/switch_poll/switch_discovery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/control_record.h"
#include "common/sjis_text.h"
#include "engine/core/switch_table.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_callbacks.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_vendor.h"
#include "engine/text/text_encoding_convert.h"
#include "engine/text/text_encoding_detect.h"
#include "platform/codepage.h"
#include "platform/win_error.h"

namespace kestrin {

namespace {

// Errors of an answer, as the log numbers them.
constexpr uint32_t kAnswerErrorStatus = 2;
constexpr uint32_t kAnswerNoVarbind = 3;
// What reading an answer's PDU gave, the log's message number: the transport hands over only
// answers it could read whole.
constexpr uint32_t kPduReadSucceeded = 1;

// Texts of the agent in any of the encodings it may use, as Shift_JIS.
std::string ToShiftJis(const std::string& raw) {
  std::string out;
  int result = -1;
  switch (TextEncodingDetect(raw, 1)) {
    case kTextEucJp:
      result = EucToSjis(raw, out, 0);
      break;
    case kTextUtf8:
      result = Utf8ToSjis(raw, out, 0);
      break;
    case kTextUtf16Le:
      result = Utf16ToSjis(false, raw, out, 0);
      break;
    case kTextUtf16Be:
      result = Utf16ToSjis(true, raw, out, 0);
      break;
    default:
      break;
  }
  return result < 0 ? raw : out;
}

bool PlainText(const std::string& text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 1 || b > 0x80) return false;
  }
  return true;
}

void LogSendFailure(const SwitchEntry& hub, std::string_view community, int step) {
  char text[256];
  const std::string masked(community.size(), '*');
  std::snprintf(text, sizeof text, "%s:[%-15s] [%s][%s]",
                platform::Utf8ToCp932(" SNMP通信リクエスト送信エラー").c_str(), hub.addressText,
                masked.c_str(), oid::kSysDescr);
  SnmpLogNumbered('N', static_cast<uint32_t>(step), platform::GetLastError(),
                  "SwitchAgent_BaseSend", text);
}

void LogAnswerError(const char* ipText, uint32_t error, uint32_t pduResult) {
  char text[160];
  std::snprintf(text, sizeof text, "%s:[%-15s]",
                platform::Utf8ToCp932(" SNMPデバイス・レスポンスエラー").c_str(), ipText);
  SnmpLogNumbered('N', error, pduResult, "SwhReceived_Func", text);
}

}  // namespace

int SwitchIndexOfRequest(const SnmpRequestState* request) {
  if (request < SwitchRequests.data() || request >= SwitchRequests.data() + SwitchRequests.size()) {
    return -1;
  }
  return static_cast<int>(request - SwitchRequests.data());
}

std::string_view SwitchModelText(const SwitchEntry& hub) {
  const auto index = static_cast<size_t>(&hub - SwitchTable.data());
  if (index >= SwitchTextTable.size()) return {};
  const char* model = SwitchTextTable[index].model;
  return {model, ::strnlen(model, kSwitchModelTextBytes)};
}

std::string_view SwitchCommunityInUse(const SwitchEntry& hub) {
  const size_t n = ::strnlen(hub.readCommunity, sizeof hub.readCommunity);
  if (n == 0) return kDefaultReadCommunity;
  return {hub.readCommunity, n};
}

std::string SwitchDescriptionDecode(const platform::SnmpValue& value) {
  if (value.syntax != platform::SnmpSyntax::kOctetString) return kUnusableDescription;
  if (value.bytes.empty()) return kEmptyDescription;
  std::string text = value.bytes.substr(0, kModelTextBytes);
  if (!PlainText(text)) text = ToShiftJis(text);
  text.resize(::strnlen(text.c_str(), text.size()));
  text.resize(SjisTruncate(text, kModelTextBytes));
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

int SwitchAgent_BaseSend(int switchCount) {
  bool anySent = false;
  bool first = true;
  const int count = switchCount < kSwitchTableCapacity ? switchCount : kSwitchTableCapacity;
  for (int i = 0; i < count; ++i) {
    SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (hub.isVirtual) continue;
    const std::string_view community = SwitchCommunityInUse(hub);
    char* inUse = SwitchTextTable[static_cast<size_t>(i)].communityInUse;
    std::memset(inUse, 0, sizeof SwitchTextTable[0].communityInUse);
    std::memcpy(inUse, community.data(),
                std::min(community.size(), sizeof SwitchTextTable[0].communityInUse - 1));
    if (first) {
      // The sender holds one count of its own while it sends, so that answers that come before
      // the last request has gone cannot end the wait.
      SnmpSharedSession.completionEvent.Reset();
      SnmpSharedSession.outstandingCount.fetch_add(1);
      first = false;
    }
    SnmpSharedSession.outstandingCount.fetch_add(1);
    const SnmpTarget target{&SwitchRequests[static_cast<size_t>(i)], hub.addressText, nullptr};
    const int step = SnmpSweepRequest(target, community, oid::kSysDescr, hub.snmpTimeout,
                                      hub.snmpRetries, kSnmpSwitchSweepWaitMs);
    if (step == kSnmpSent) {
      anySent = true;
    } else {
      SnmpSharedSession.outstandingCount.fetch_sub(1);
      LogSendFailure(hub, community, step - 1);
    }
  }
  if (!first && SnmpSharedSession.outstandingCount.fetch_sub(1) == 1) {
    SnmpSharedSession.completionEvent.Set();
  }
  return anySent ? 0 : -1;
}

void SwhReceived_Func(const SnmpAnswer& answer) {
  const int index = SwitchIndexOfRequest(answer.request);
  SwitchEntry* hub = index >= 0 ? &SwitchTable[static_cast<size_t>(index)] : nullptr;
  if (hub != nullptr) {
    hub->answeredDescription = 1;
    answer.request->state = kSnmpAnswered;
    answer.request->requestId = 0;
  }
  const platform::SnmpPdu& pdu = *answer.pdu;
  uint32_t error = 0;
  if (pdu.errorStatus != platform::kSnmpNoError) {
    error = kAnswerErrorStatus;
  } else if (pdu.varbinds.empty()) {
    error = kAnswerNoVarbind;
  }
  if (error != 0) {
    LogAnswerError(hub != nullptr ? hub->addressText : "---.---.---.---", error, kPduReadSucceeded);
    return;
  }
  if (hub == nullptr) return;

  const std::string text = SwitchDescriptionDecode(pdu.varbinds[0].value);
  hub->recognised = 1;
  char* model = SwitchTextTable[static_cast<size_t>(index)].model;
  std::memset(model, 0, kSwitchModelTextBytes);
  std::memcpy(model, text.data(), text.size());

  hub->vendorCode = VendorCodeOf(text);
  const uint8_t capability = VendorCapability(hub->vendorCode);
  hub->cpuCapability |= capability;
  hub->memoryCapability |= capability;
  hub->temperatureCapability |= capability;
}

int SnmpApiCallback3(const SnmpCallbackArgs& args) {
  return SnmpSweepCallback("SnmpApiCallback3", true, args);
}

int SwitchAgentScan() {
  if (SnmpSessionOpen(SnmpApiCallback3) != 0) {
    SnmpSessionClose();
    return -1;
  }
  SnmpSharedSession.responseHandler = SwhReceived_Func;
  bool timedOut = false;
  if (SwitchAgent_BaseSend(SwitchCount) == 0) {
    timedOut = SnmpWaitShared(kSnmpSwitchSweepWaitMs) != kSnmpWaitSignalled;
  }
  SnmpSessionClose();
  if (timedOut) {
    SnmpLogWrite('N', "0001", "0001", "SwitchAgentScan",
                 platform::Utf8ToCp932(" SNMP通信での応答パケットのタイムアウトイベントが発生"));
  }

  int present = 0;
  for (int i = 0; i < SwitchCount && i < kSwitchTableCapacity; ++i) {
    SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (hub.isVirtual) {
      hub.recognised = 1;
      ++present;
    } else if (hub.recognised) {
      // The poller's words and health values start again from nothing.
      hub.discoveryWord = 0;
      hub.processorPoolMb = 0;
      hub.processorRows = 0;
      hub.processorRowMax = 0;
      hub.discoveryBytes[0] = hub.discoveryBytes[1] = 0;
      hub.cpuPercent = 0;
      hub.memoryPercent = 0;
      hub.temperature = 0;
      hub.discoveryByte79 = 0;
      ++present;
    }
  }
  return present;
}

}  // namespace kestrin
