// The rights the probes need, as a real process has them or not: root has them all; a process of
// an ordinary user (dropped to a uid and gid of its own, without capabilities) cannot empty the
// ARP cache and, where the system's ping group range leaves it out, cannot open an echo socket,
// so that its ICMP phase fails as a whole.

#include "engine/probes/probe_rights.h"

#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "common/probe_faults.h"
#include "engine/core/device_table.h"
#include "engine/probes/icmp_probe.h"

namespace kestrin {
namespace {

constexpr uid_t kNobody = 65534;

// Whether net.ipv4.ping_group_range lets group `gid` open a ping socket.
bool PingGroupAllows(gid_t gid) {
  std::ifstream range("/proc/sys/net/ipv4/ping_group_range");
  long first = 1, last = 0;
  if (!(range >> first >> last)) return false;
  return static_cast<long>(gid) >= first && static_cast<long>(gid) <= last;
}

// Runs `work` in a child dropped to uid and gid 65534 and returns its exit status (-1 when the
// drop failed or the child did not exit).
template <typename Work>
int AsOrdinaryUser(Work work) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      ::_exit(255);
    }
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

TEST(ProbeRightsTest, AnOrdinaryUserLacksThemAndItsIcmpPhaseFails) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  EXPECT_EQ(ProbeRightsMissing(), 0u) << "root has every right the probes need";

  const bool pingAllowed = PingGroupAllows(kNobody);
  const uint32_t expected = kRightArpFlush | (pingAllowed ? 0 : kRightIcmpEcho);
  EXPECT_EQ(AsOrdinaryUser([] { return static_cast<int>(ProbeRightsMissing()); }),
            static_cast<int>(expected));
  EXPECT_NE(ProbeRightsNames(expected).find(u"ARP cache flush"), std::u16string::npos);

  if (pingAllowed) GTEST_SKIP() << "this system lets every group open a ping socket";
  // The ICMP phase of such an engine: its socket does not open, and it says so.
  const int result = AsOrdinaryUser([] {
    DeviceTableAllocate();
    DeviceEntry& device = DeviceEntryCreate(0, 0);
    device.addressNet = htonl(INADDR_LOOPBACK);
    DeviceCount = 1;
    return Icmp_Scanner1();
  });
  EXPECT_EQ(result, kIcmpOpenFailed);
}

}  // namespace
}  // namespace kestrin
