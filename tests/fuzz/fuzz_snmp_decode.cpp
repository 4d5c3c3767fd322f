// Every datagram an agent (or anyone) sends to an SNMP session's port is decoded. Whatever it
// holds must not crash the decoder, and what decodes must encode and decode back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/snmp/snmp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrin::platform;
  SnmpMessage message;
  if (!SnmpDecodeMessage({data, size}, message)) return 0;
  std::vector<uint8_t> encoded;
  if (!SnmpEncodeMessage(message, encoded)) {
    // Lenient forms grow by a byte when written canonically; only a huge input may not fit.
    if (size < kSnmpMaxMessageSize / 2) std::abort();
    return 0;
  }
  SnmpMessage again;
  if (!SnmpDecodeMessage(encoded, again) || !SnmpMessageEqual(message, again)) std::abort();
  return 0;
}
