#pragma once
// BER encoding and decoding of whole SNMPv1/v2c messages. The decoder takes datagrams from the
// network: it checks every tag, length and value against the bytes it was given and rejects
// anything that is not exactly one well-formed message.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/snmp/snmp_types.h"

namespace kestrin::platform {

// Encodes message into out (replacing its contents). False when a field cannot be put on the
// wire (an invalid OID, an INTEGER outside 32 bits, a counter too wide for its syntax, an
// IpAddress that is not 4 bytes) or the message would exceed kSnmpMaxMessageSize.
bool SnmpEncodeMessage(const SnmpMessage& message, std::vector<uint8_t>& out);

// Decodes one datagram into message, reusing the storage message already holds. False when the
// bytes are not one complete v1 or v2c message with a PDU of the standard form (a v1 Trap is
// refused); message is then unspecified.
bool SnmpDecodeMessage(std::span<const uint8_t> datagram, SnmpMessage& message);

}  // namespace kestrin::platform
