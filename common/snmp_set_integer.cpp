#include "common/snmp_set_integer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/snmp/snmp_exchange.h"
#include "platform/snmp/snmp_oid.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

constexpr size_t kOidTextCapacity = 260;  // with its terminating NUL
constexpr size_t kMaxCommunity = 255;
constexpr uint32_t kTryMs = 1000;
constexpr uint32_t kRetries = 3;
constexpr uint32_t kGetId = 1;
constexpr uint32_t kSetId = 2;

// The session, bindings, request and answer of the GET, kept for the SET that may follow it.
struct IntegerExchange {
  std::unique_ptr<platform::SnmpBlockingSession> session;
  std::vector<platform::SnmpVarBind> varbinds;
  platform::SnmpRequest get;
  platform::SnmpMessage answer;
};

// The GET that all calls begin with, of one or more objects in one request: each must answer, in
// the order asked, as an INTEGER.
uint32_t IntegerGet(std::span<const char* const> oidTexts, const SnmpSetRequest& request,
                    IntegerExchange& x) {
  using namespace platform;
  auto& [session, varbinds, get, answer] = x;
  varbinds.resize(oidTexts.size());
  for (size_t i = 0; i < oidTexts.size(); ++i) {
    const char* oidText = oidTexts[i];
    if (oidText == nullptr || ::strnlen(oidText, kOidTextCapacity) >= kOidTextCapacity ||
        !SnmpOidFromText(oidText, varbinds[i].name)) {
      SetLastError(kErrorInvalidParameter);
      return kSnmpSetOidNotConverted;
    }
    varbinds[i].value = SnmpEmptyValue(SnmpSyntax::kNull);
  }
  if (varbinds.empty()) {
    SetLastError(kErrorInvalidParameter);
    return kSnmpSetOidNotConverted;
  }

  SnmpEndpoint agent;
  if (!SnmpEndpointFromText(request.agentAddress, request.port, agent) ||
      request.community.size() > kMaxCommunity) {
    SetLastError(kErrorInvalidParameter);
    return kSnmpSetAgentNotOpened;
  }
  session = SnmpBlockingSession::Open();
  if (!session) return kSnmpSetAgentNotOpened;

  get.destination = agent;
  get.version = SnmpVersion::kV1;
  get.community = request.community;
  get.type = SnmpPduType::kGet;
  get.requestId = kGetId;
  get.varbinds = varbinds;
  get.timeoutMs = kTryMs;
  get.retries = kRetries;
  if (!session->Exchange(get, answer)) return kSnmpSetGetFailed;
  if (answer.pdu.errorStatus > 0) {
    SetLastError(static_cast<uint32_t>(answer.pdu.errorStatus));
    return kSnmpSetGetErrorStatus;
  }
  // An answer that leaves out an object, names another or gives it another type holds no value of
  // what was asked.
  bool integers = answer.pdu.varbinds.size() == varbinds.size();
  for (size_t i = 0; integers && i < varbinds.size(); ++i) {
    integers = answer.pdu.varbinds[i].name == varbinds[i].name &&
               answer.pdu.varbinds[i].value.syntax == SnmpSyntax::kInteger;
  }
  if (!integers) {
    SetLastError(kErrorSuccess);
    return kSnmpSetNotInteger;
  }
  return kSnmpSetDone;
}

}  // namespace

uint32_t SnmpSetInteger(const char* oidText, const SnmpSetRequest& request) {
  using namespace platform;
  IntegerExchange x;
  const uint32_t got = IntegerGet({&oidText, 1}, request, x);
  if (got != kSnmpSetDone) return got;
  auto& [session, varbinds, get, answer] = x;
  SnmpVarBind& varbind = varbinds[0];
  if (request.value == 0) {
    SetLastError(kErrorSuccess);
    return kSnmpSetNotInteger;
  }

  varbind.value = SnmpIntegerValue(request.value & 0x7FFFFFFF);
  SnmpRequest set = get;
  set.type = SnmpPduType::kSet;
  set.requestId = kSetId;
  if (!session->Exchange(set, answer)) return kSnmpSetSendFailed;
  if (answer.pdu.errorStatus != 0) {
    SetLastError(static_cast<uint32_t>(answer.pdu.errorStatus));
    return kSnmpSetErrorStatus;
  }
  return kSnmpSetDone;
}

uint32_t SnmpGetInteger(const char* oidText, const SnmpSetRequest& request, int32_t* value) {
  return SnmpGetIntegers({&oidText, 1}, request, {value, value == nullptr ? 0u : 1u});
}

uint32_t SnmpGetIntegers(std::span<const char* const> oidTexts, const SnmpSetRequest& request,
                         std::span<int32_t> values) {
  IntegerExchange x;
  const uint32_t got = IntegerGet(oidTexts, request, x);
  if (got != kSnmpSetDone) return got;
  for (size_t i = 0; i < values.size() && i < x.answer.pdu.varbinds.size(); ++i) {
    values[i] = static_cast<int32_t>(x.answer.pdu.varbinds[i].value.integer);
  }
  return got;
}

bool SnmpSetUnanswered(uint32_t step, uint32_t lastError) {
  return step == kSnmpSetSendFailed && lastError == platform::kErrorTimeout;
}

}  // namespace kestrin
