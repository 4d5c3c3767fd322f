// kestrin_bridge_mib: net-snmp pass_persist helper serving BRIDGE-MIB for one Linux bridge.
// Usage (snmpd.conf): pass_persist .1.3.6.1.2.1.17 /path/to/kestrin_bridge_mib <bridge>

#include <cstdio>
#include <iostream>

#include "tests/lab/bridge_mib.h"

namespace {

kestrin::lab::MibTable ReadBridge(const std::string& bridge) {
  return kestrin::lab::BridgeMibRead("/sys/class/net", bridge);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <bridge>\n", argv[0]);
    return 2;
  }
  std::ios::sync_with_stdio(false);
  // A walk reads the table once, not once per object; a second later it is read anew.
  kestrin::lab::PassPersistServe(std::cin, std::cout, ReadBridge, argv[1], 1000);
  return 0;
}
