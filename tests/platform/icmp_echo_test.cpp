// Echo replies as they come off the wire: only a well-formed reply yields an identifier and a
// sequence number; everything else is dropped before any request is looked up.

#include "platform/icmp_echo.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrin::platform {
namespace {

// An ICMP message: type, code, a valid checksum, identifier 0x1234, sequence `sequence`, 4 zero
// bytes of data.
std::vector<uint8_t> Icmp(uint8_t type, uint8_t code, uint16_t sequence) {
  std::vector<uint8_t> m = {type,
                            code,
                            0,
                            0,
                            0x12,
                            0x34,
                            static_cast<uint8_t>(sequence >> 8),
                            static_cast<uint8_t>(sequence),
                            0,
                            0,
                            0,
                            0};
  uint32_t sum = 0;
  for (size_t i = 0; i < m.size(); i += 2) sum += static_cast<uint32_t>(m[i] << 8 | m[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  m[2] = static_cast<uint8_t>(~sum >> 8);
  m[3] = static_cast<uint8_t>(~sum);
  return m;
}

// An IPv4 header of `words` 32-bit words carrying `protocol`, in front of `payload`.
std::vector<uint8_t> Ip(uint8_t words, uint8_t protocol, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> d(static_cast<size_t>(words) * 4, 0);
  if (d.empty()) d.resize(1);
  d[0] = static_cast<uint8_t>(0x40 | words);
  if (d.size() > 9) d[9] = protocol;
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

TEST(IcmpEchoReplyTest, AcceptsOnlyWellFormedEchoReplies) {
  std::vector<uint8_t> badChecksum = Icmp(0, 0, 0xBEEF);
  badChecksum[10] = 1;
  const struct {
    const char* what;
    std::vector<uint8_t> datagram;
    bool withIpHeader;
    bool accepted;
  } cases[] = {
      {"ping socket reply", Icmp(0, 0, 0xBEEF), false, true},
      {"raw socket reply", Ip(5, 1, Icmp(0, 0, 0xBEEF)), true, true},
      {"raw reply behind IP options", Ip(6, 1, Icmp(0, 0, 0xBEEF)), true, true},
      {"echo request", Icmp(8, 0, 0xBEEF), false, false},
      {"unreachable", Icmp(3, 1, 0xBEEF), false, false},
      {"reply with a code", Icmp(0, 1, 0xBEEF), false, false},
      {"short message", std::vector<uint8_t>(7, 0), false, false},
      {"raw reply with a bad checksum", Ip(5, 1, badChecksum), true, false},
      {"ping socket: the kernel checked the checksum", badChecksum, false, true},
      {"header length below 20", Ip(4, 1, Icmp(0, 0, 1)), true, false},
      {"header longer than the datagram",
       [] {
         auto d = Ip(15, 1, {});
         d.resize(30);
         return d;
       }(),
       true, false},
      {"not IPv4",
       [] {
         auto d = Ip(5, 1, Icmp(0, 0, 1));
         d[0] = 0x65;
         return d;
       }(),
       true, false},
      {"not ICMP", Ip(5, 17, Icmp(0, 0, 1)), true, false},
      {"empty", {}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IcmpEchoReply reply;
    EXPECT_EQ(IcmpEchoReplyParse(c.datagram, c.withIpHeader, reply), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(reply.sequence, 0xBEEF);
      const uint8_t* id = reinterpret_cast<const uint8_t*>(&reply.identifierNet);
      EXPECT_EQ(id[0], 0x12);
      EXPECT_EQ(id[1], 0x34);
    }
  }
}

// A session whose socket could not be opened still completes what it was asked, unanswered, at
// the first poll: the probes that own it wait for exactly one completion per request.
TEST(IcmpEchoSessionTest, WithoutASocketEveryRequestCompletesUnanswered) {
  IcmpEchoSession session;  // never opened
  const uint8_t data[4] = {1, 2, 3, 4};
  for (size_t token = 0; token < 3; ++token) {
    EXPECT_NE(session.Send(0x0100007F, data, token, 60000), 0u);
  }
  EXPECT_EQ(session.Outstanding(), 3u);
  std::vector<std::pair<size_t, bool>> completed;
  EXPECT_EQ(session.Poll(60000, [&](size_t token,
                                    bool answered) { completed.emplace_back(token, answered); }),
            3u);
  EXPECT_EQ(session.Outstanding(), 0u);
  ASSERT_EQ(completed.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(completed[i].first, i);
    EXPECT_FALSE(completed[i].second);
  }
  EXPECT_EQ(session.Poll(0, [&](size_t, bool) { ADD_FAILURE() << "completed twice"; }), 0u);
}

}  // namespace
}  // namespace kestrin::platform
