// Echo replies arrive from any machine on the network; whatever a datagram holds must not crash
// the parser, with or without the IPv4 header of a raw socket in front.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/icmp_echo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrin::platform::IcmpEchoReply reply;
  const std::span<const uint8_t> datagram(data, size);
  kestrin::platform::IcmpEchoReplyParse(datagram, true, reply);
  kestrin::platform::IcmpEchoReplyParse(datagram, false, reply);
  return 0;
}
