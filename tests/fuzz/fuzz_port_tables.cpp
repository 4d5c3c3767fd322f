// The port map's port tables come from a hub's interface list, traffic file and forwarding file,
// which any member of the group can write, and its panel layout from a 5-byte file. The first
// bytes cut the input into the files. Whatever they hold, at most 256 ports are read, every
// state is one the panel knows, and a marked port is one the list has.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "manager/portmap/port_layout.h"
#include "manager/portmap/port_map_data.h"

namespace {

using namespace kestrin;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::span<const uint8_t> rest(data + 4, size - 4);
  auto take = [&](size_t length) {
    length = std::min(length, rest.size());
    const auto part = rest.first(length);
    rest = rest.subspan(length);
    return part;
  };
  const auto layout = take(data[0] % 8);
  const auto list = take(static_cast<size_t>(data[1] | (data[2] << 8)));
  const auto trafficBytes = take(static_cast<size_t>(data[3]) * 148);
  TrafficImage traffic;
  std::memcpy(traffic.records.data(), trafficBytes.data(), trafficBytes.size());
  std::vector<ForwardingEntry> forwarding(rest.size() / sizeof(ForwardingEntry));
  if (!forwarding.empty()) {
    std::memcpy(forwarding.data(), rest.data(), forwarding.size() * sizeof(ForwardingEntry));
  }

  PortTables tables;
  PortTablesParse(list, traffic, forwarding, tables);
  Check(tables.count >= 0 && tables.count <= kPortTablesCapacity);
  for (int i = 0; i < kPortTablesCapacity; ++i) {
    Check(tables.portAdminState[i] <= kPortStateDown);
    Check(tables.portOperState[i] <= kPortStateTrafficAlert);
    Check(tables.hasDevices[i] <= 1);
    if (i >= tables.count) Check(tables.hasDevices[i] == 0 && tables.ifIndex[i] == 0);
  }

  const PortLayout parsed = PortLayoutParse(layout);
  Check(parsed.rows == 1 || parsed.rows == 2);
  Check(parsed.startSide == kStartLeft || parsed.startSide == kStartRight);
  Check(parsed.portMap >= 1 && parsed.portMap <= 4);
  const std::array<char, 5> bytes = PortLayoutBytes(parsed);
  const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
  Check(PortLayoutParse(std::span(raw, bytes.size())) == parsed);
  return 0;
}
