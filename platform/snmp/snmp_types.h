#pragma once
// The values, variable bindings, PDUs and messages of SNMPv1 and SNMPv2c as the codec reads and
// writes them. Nothing here knows a socket; the transport is snmp_session.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin::platform {

enum class SnmpVersion : uint8_t { kV1 = 0, kV2c = 1 };

enum class SnmpPduType : uint8_t {
  kGet = 0xA0,
  kGetNext = 0xA1,
  kResponse = 0xA2,
  kSet = 0xA3,
  kGetBulk = 0xA5,  // non-repeaters and max-repetitions ride in the error fields
  kInform = 0xA6,
  kTrapV2 = 0xA7,
  kReport = 0xA8,
};

// The tag of a value on the wire. Application-class tags that this list does not name are kept
// with their own number and their bytes, so that an unusual answer still decodes.
enum class SnmpSyntax : uint8_t {
  kInteger = 0x02,
  kOctetString = 0x04,
  kNull = 0x05,
  kOid = 0x06,
  kIpAddress = 0x40,
  kCounter32 = 0x41,
  kGauge32 = 0x42,  // also Unsigned32
  kTimeTicks = 0x43,
  kOpaque = 0x44,
  kCounter64 = 0x46,
  kUInteger32 = 0x47,
  kNoSuchObject = 0x80,  // v2c exceptions: a value-less stand-in for the variable
  kNoSuchInstance = 0x81,
  kEndOfMibView = 0x82,
};

// error-status values of a Response.
inline constexpr int32_t kSnmpNoError = 0;
inline constexpr int32_t kSnmpTooBig = 1;
inline constexpr int32_t kSnmpNoSuchName = 2;
inline constexpr int32_t kSnmpBadValue = 3;
inline constexpr int32_t kSnmpReadOnly = 4;
inline constexpr int32_t kSnmpGenErr = 5;

// The largest message one UDP datagram over IPv4 can carry.
inline constexpr size_t kSnmpMaxMessageSize = 65507;
// The most sub-identifiers an OID may have.
inline constexpr size_t kSnmpMaxOidArcs = 128;

using SnmpOid = std::vector<uint32_t>;

// One value. Which member holds it follows from the syntax: integer for INTEGER; number for
// Counter32, Gauge32, TimeTicks, UInteger32 and Counter64; bytes for OCTET STRING, Opaque,
// IpAddress (4 bytes, first octet first) and unnamed application types; oid for OBJECT
// IDENTIFIER. NULL and the three exceptions hold nothing.
struct SnmpValue {
  SnmpSyntax syntax = SnmpSyntax::kNull;
  int64_t integer = 0;
  uint64_t number = 0;
  std::string bytes;
  SnmpOid oid;
};

// Equal when the syntaxes are equal and so is the member that the syntax uses.
bool SnmpValueEqual(const SnmpValue& a, const SnmpValue& b);

// Which member of SnmpValue a syntax uses.
enum class SnmpValueKind { kNone, kInteger, kNumber, kBytes, kOid };
SnmpValueKind SnmpValueKindOf(SnmpSyntax syntax);

SnmpValue SnmpIntegerValue(int32_t v);
SnmpValue SnmpNumberValue(SnmpSyntax syntax, uint64_t v);
SnmpValue SnmpBytesValue(SnmpSyntax syntax, std::string_view bytes);
SnmpValue SnmpOidValue(const SnmpOid& oid);
SnmpValue SnmpEmptyValue(SnmpSyntax syntax);  // NULL and the exceptions

struct SnmpVarBind {
  SnmpOid name;
  SnmpValue value;
};

// The name of a PDU's error status (RFC 3416: noError, tooBig, noSuchName, ... inconsistentName),
// or "" for a value no RFC names.
std::string_view SnmpErrorStatusName(int32_t status);

struct SnmpPdu {
  SnmpPduType type = SnmpPduType::kGet;
  uint32_t requestId = 0;  // an Integer32 on the wire; ids above 2^31 travel as negatives
  int32_t errorStatus = 0;
  int32_t errorIndex = 0;
  std::vector<SnmpVarBind> varbinds;
};

struct SnmpMessage {
  SnmpVersion version = SnmpVersion::kV2c;
  std::string community;
  SnmpPdu pdu;
};

bool SnmpMessageEqual(const SnmpMessage& a, const SnmpMessage& b);

}  // namespace kestrin::platform
