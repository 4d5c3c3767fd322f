#include "engine/probes/probe_rights.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "common/probe_faults.h"
#include "engine/core/bit_names.h"
#include "platform/icmp_echo.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

bool HasNetAdmin() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_NET_ADMIN / 32].effective & (1u << (CAP_NET_ADMIN % 32))) != 0;
}

}  // namespace

std::atomic<uint32_t> ProbeRightsMissingAtStart{0};

uint32_t ProbeRightsMissing() {
  uint32_t missing = 0;
  platform::IcmpEchoSession echo;
  if (echo.Open() != platform::kErrorSuccess) missing |= kRightIcmpEcho;
  if (!HasNetAdmin()) missing |= kRightArpFlush;
  return missing;
}

std::u16string ProbeRightsNames(uint32_t missing) {
  static constexpr BitName kRights[] = {
      {kRightIcmpEcho,
       u"ICMP echo (no ping socket for this group and no raw socket: needs root or CAP_NET_RAW)"},
      {kRightArpFlush, u"ARP cache flush (needs root or CAP_NET_ADMIN)"},
  };
  return BitNamesJoin(missing, kRights);
}

}  // namespace kestrin
