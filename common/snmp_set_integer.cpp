#include "common/snmp_set_integer.h"

#include <cstring>
#include <memory>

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

// The session, binding, request and answer of the GET, kept for the SET that may follow it.
struct IntegerExchange {
  std::unique_ptr<platform::SnmpBlockingSession> session;
  platform::SnmpVarBind varbind;
  platform::SnmpRequest get;
  platform::SnmpMessage answer;
};

// The GET that both calls begin with: the object must answer as an INTEGER.
uint32_t IntegerGet(const char* oidText, const SnmpSetRequest& request, IntegerExchange& x) {
  using namespace platform;
  auto& [session, varbind, get, answer] = x;
  if (oidText == nullptr || ::strnlen(oidText, kOidTextCapacity) >= kOidTextCapacity ||
      !SnmpOidFromText(oidText, varbind.name)) {
    SetLastError(kErrorInvalidParameter);
    return kSnmpSetOidNotConverted;
  }
  varbind.value = SnmpEmptyValue(SnmpSyntax::kNull);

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
  get.varbinds = {&varbind, 1};
  get.timeoutMs = kTryMs;
  get.retries = kRetries;
  if (!session->Exchange(get, answer)) return kSnmpSetGetFailed;
  if (answer.pdu.errorStatus > 0) {
    SetLastError(static_cast<uint32_t>(answer.pdu.errorStatus));
    return kSnmpSetGetErrorStatus;
  }
  if (answer.pdu.varbinds.empty() || answer.pdu.varbinds[0].value.syntax != SnmpSyntax::kInteger) {
    SetLastError(kErrorSuccess);
    return kSnmpSetNotInteger;
  }
  return kSnmpSetDone;
}

}  // namespace

uint32_t SnmpSetInteger(const char* oidText, const SnmpSetRequest& request) {
  using namespace platform;
  IntegerExchange x;
  const uint32_t got = IntegerGet(oidText, request, x);
  if (got != kSnmpSetDone) return got;
  auto& [session, varbind, get, answer] = x;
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
  IntegerExchange x;
  const uint32_t got = IntegerGet(oidText, request, x);
  if (got == kSnmpSetDone && value != nullptr) {
    *value = static_cast<int32_t>(x.answer.pdu.varbinds[0].value.integer);
  }
  return got;
}

}  // namespace kestrin
