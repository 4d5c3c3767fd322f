// The port map's port text reads a hub's interface list, traffic file, forwarding file and
// linked-device file, which any member of the group can write. The first bytes pick the port
// and the counter mode and cut the rest into the four files. Whatever they hold, the text stays
// short, every row comes from a whole forwarding record, and the underlined ranges lie inside
// the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "manager/portmap/port_info.h"

namespace {

using namespace kestrin;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint32_t entry = data[0] | (data[1] << 8);
  const uint32_t mode = data[2] & 1;
  const bool listThere = (data[2] & 2) == 0;
  std::span<const uint8_t> rest(data + 8, size - 8);
  auto take = [&](size_t length) {
    length = std::min(length, rest.size());
    const auto part = rest.first(length);
    rest = rest.subspan(length);
    return part;
  };
  const auto list = take(static_cast<size_t>(data[3] | (data[4] << 8)));
  const auto traffic = take(static_cast<size_t>(data[5]) * 148);
  const auto forwarding = take(static_cast<size_t>(data[6]) * 144);
  std::vector<LinkRecord> links(std::min<size_t>(data[7], rest.size() / sizeof(LinkRecord)));
  if (!links.empty()) std::memcpy(links.data(), rest.data(), links.size() * sizeof(LinkRecord));

  PortInfoFiles files;
  if (listThere) files.interfaceList = list;
  files.traffic = traffic;
  files.forwarding = forwarding;
  files.linkImage = links;
  const PortInfo info = PortInfoOf(files, entry, mode);
  Check(info.text.size() < 8192);
  Check(info.rows.size() <= forwarding.size() / 144);
  for (const TextRange& range : PortAlertRanges(info.text, info.marks)) {
    Check(range.start >= 0 && range.length >= 0);
    Check(static_cast<size_t>(range.start + range.length) <= info.text.size());
  }
  return 0;
}
