#pragma once
// The search's DNS-name phase: every alive device's address is looked up in the DNS (a PTR
// question for its IN-ADDR.ARPA name) and the name found becomes the device's DNS name.
//
// Each worker keeps a resolver state of its own (res_nquery is safe per state), asks the DNS
// servers of the engine's adapter (those the resolver configuration names when the adapter names
// none), waits a bounded time with one retry, and follows a CNAME of a classless delegation to
// the PTR record it points at. The name stored is always a PTR record's, never an alias.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/device_table.h"

namespace kestrin {

// Seconds a server is given for the first try (the retry gets the same again); with one server a
// device costs at most about twice this.
inline constexpr int kDnsPtrTimeoutSeconds = 2;
// How many CNAMEs a lookup follows before it gives up.
inline constexpr int kDnsPtrAliasHops = 3;

struct DnsPtrSettings {
  int timeoutSeconds = kDnsPtrTimeoutSeconds;
  uint16_t serverPort = 53;  // tests run their server on another port
};

// For tests. The defaults come back with {}.
void DnsPtrSetSettings(const DnsPtrSettings& settings);

// Numbers the devices with an address that are alive and not excluded, clears their DNS names
// and runs up to 50 DnsPtr_Thread workers on them. Returns 0.
int DnsPtrScan();

// Worker k: looks up each of its devices while the search is not aborted.
void DnsPtr_Thread(int worker);

// The DNS servers a lookup asks, network order: the adapter's, or none (the resolver
// configuration's then).
std::vector<uint32_t> DnsPtrServers();

}  // namespace kestrin
