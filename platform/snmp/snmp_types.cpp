#include "platform/snmp/snmp_types.h"

#include <iterator>

namespace kestrin::platform {

SnmpValueKind SnmpValueKindOf(SnmpSyntax syntax) {
  switch (syntax) {
    case SnmpSyntax::kInteger:
      return SnmpValueKind::kInteger;
    case SnmpSyntax::kCounter32:
    case SnmpSyntax::kGauge32:
    case SnmpSyntax::kTimeTicks:
    case SnmpSyntax::kUInteger32:
    case SnmpSyntax::kCounter64:
      return SnmpValueKind::kNumber;
    case SnmpSyntax::kOid:
      return SnmpValueKind::kOid;
    case SnmpSyntax::kNull:
    case SnmpSyntax::kNoSuchObject:
    case SnmpSyntax::kNoSuchInstance:
    case SnmpSyntax::kEndOfMibView:
      return SnmpValueKind::kNone;
    default:  // OCTET STRING, IpAddress, Opaque and application types without a name
      return SnmpValueKind::kBytes;
  }
}

bool SnmpValueEqual(const SnmpValue& a, const SnmpValue& b) {
  if (a.syntax != b.syntax) return false;
  switch (SnmpValueKindOf(a.syntax)) {
    case SnmpValueKind::kInteger:
      return a.integer == b.integer;
    case SnmpValueKind::kNumber:
      return a.number == b.number;
    case SnmpValueKind::kBytes:
      return a.bytes == b.bytes;
    case SnmpValueKind::kOid:
      return a.oid == b.oid;
    case SnmpValueKind::kNone:
      return true;
  }
  return false;
}

std::string_view SnmpErrorStatusName(int32_t status) {
  static constexpr std::string_view kNames[] = {
      "noError",
      "tooBig",
      "noSuchName",
      "badValue",
      "readOnly",
      "genErr",
      "noAccess",
      "wrongType",
      "wrongLength",
      "wrongEncoding",
      "wrongValue",
      "noCreation",
      "inconsistentValue",
      "resourceUnavailable",
      "commitFailed",
      "undoFailed",
      "authorizationError",
      "notWritable",
      "inconsistentName",
  };
  if (status < 0 || static_cast<size_t>(status) >= std::size(kNames)) return {};
  return kNames[status];
}

bool SnmpMessageEqual(const SnmpMessage& a, const SnmpMessage& b) {
  if (a.version != b.version || a.community != b.community) return false;
  const SnmpPdu& p = a.pdu;
  const SnmpPdu& q = b.pdu;
  if (p.type != q.type || p.requestId != q.requestId || p.errorStatus != q.errorStatus ||
      p.errorIndex != q.errorIndex || p.varbinds.size() != q.varbinds.size()) {
    return false;
  }
  for (size_t i = 0; i < p.varbinds.size(); ++i) {
    if (p.varbinds[i].name != q.varbinds[i].name) return false;
    if (!SnmpValueEqual(p.varbinds[i].value, q.varbinds[i].value)) return false;
  }
  return true;
}

SnmpValue SnmpIntegerValue(int32_t v) {
  SnmpValue value;
  value.syntax = SnmpSyntax::kInteger;
  value.integer = v;
  return value;
}

SnmpValue SnmpNumberValue(SnmpSyntax syntax, uint64_t v) {
  SnmpValue value;
  value.syntax = syntax;
  value.number = v;
  return value;
}

SnmpValue SnmpBytesValue(SnmpSyntax syntax, std::string_view bytes) {
  SnmpValue value;
  value.syntax = syntax;
  value.bytes.assign(bytes);
  return value;
}

SnmpValue SnmpOidValue(const SnmpOid& oid) {
  SnmpValue value;
  value.syntax = SnmpSyntax::kOid;
  value.oid = oid;
  return value;
}

SnmpValue SnmpEmptyValue(SnmpSyntax syntax) {
  SnmpValue value;
  value.syntax = syntax;
  return value;
}

}  // namespace kestrin::platform
