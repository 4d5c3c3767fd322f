// resolv.conf and the DHCP clients' lease files are written by other programs; whatever they hold
// must not crash the engine's start.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/host/resolver_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kestrin::ResolvConfParse(text);
  // The file name decides the lease form the parser expects.
  static constexpr std::string_view kNames[] = {"3", "internal-x-eth0.lease", "dhclient.leases"};
  kestrin::DhcpLeaseParse(text, kNames[size % 3]);
  return 0;
}
