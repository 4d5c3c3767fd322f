#pragma once
// The local network the engine works through, as the chosen adapter tells it. Written by
// Holdvane_Init before the workers pass their start latch and only read afterwards, so readers
// take no lock.

#include <cstdint>

#include "engine/host/adapter_info.h"

namespace kestrin {

// Addresses in network byte order, 0 when absent.
struct LocalNetworkValues {
  uint32_t addressNet = 0;
  uint32_t gatewayNet = 0;
  uint32_t dhcpServerNet = 0;
  uint32_t dns1Net = 0;
  uint32_t dns2Net = 0;
  uint8_t mac[6] = {};
};

extern LocalNetworkValues LocalNetwork;
extern AdapterInfoBlock AdapterBlock;

}  // namespace kestrin
