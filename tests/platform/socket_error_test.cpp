#include "platform/socket_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrin::platform {
namespace {

// The codes that the probes' result rules and logs compare against.
TEST(SocketErrorTest, ErrnoMapsToWindowsSocketsCodes) {
  const struct {
    int err;
    uint32_t expected;
  } cases[] = {
      {0, 0},
      {EAGAIN, 10035},
      {ENETDOWN, 10050},
      {ENETUNREACH, 10051},
      {ECONNRESET, 10054},
      {ECONNREFUSED, 10061},
      {EHOSTUNREACH, 10065},
      {ENOBUFS, 10055},
      {ENOMEM, 8},
      {ETIMEDOUT, 10060},
      {EINPROGRESS, 10036},
      {ENOTSUP, 10107},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(WsaErrorFromErrno(c.err), c.expected);
  }
}

}  // namespace
}  // namespace kestrin::platform
