#include "engine/probes/telnet_options.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>

#include "platform/unique_fd.h"

namespace kestrin {
namespace {

using platform::UniqueFd;

// Bytes written as hex pairs: "FF FB 05".
std::string Hex(const char* text) {
  std::string out;
  for (const char* p = text; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

// What TelnetOptionReply sends on a socket for `received`, and its result.
std::string ReplyOnSocket(const std::string& received, int* result) {
  int pair[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  UniqueFd ours(pair[0]), peer(pair[1]);
  *result = TelnetOptionReply(ours.Get(), reinterpret_cast<const uint8_t*>(received.data()),
                              received.size());
  char buffer[256];
  const ssize_t n = ::recv(peer.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

TEST(TelnetOptionsTest, TheOpeningOffersTerminalTypeSuppressGoAheadEchoAndWindowSize) {
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kTelnetOpening), sizeof kTelnetOpening),
            Hex("FF FB 18 FF FD 03 FF FB 03 FF FD 01 FF FB 1F"));
}

TEST(TelnetOptionsTest, EachCommandGetsItsAnswerRowByRow) {
  const struct {
    const char* received;
    const char* reply;  // "" for none
  } rows[] = {
      // The fixed answers.
      {"FF FB 05", "FF FE 05"},
      {"FF FD 01", "FF FC 01"},
      {"FF FD 1F", "FF FA 1F 00 50 00 18 FF F0"},
      {"FF FD 20", "FF FC 20"},
      {"FF FD 21", "FF FC 21"},
      {"FF FD 23", "FF FC 23"},
      {"FF FD 24", "FF FC 24"},
      {"FF FD 27", "FF FC 27"},
      {"FF FE 23", "FF FC 23"},
      {"FF FE 24", "FF FC 24"},
      {"FF FE 27", "FF FC 27"},
      {"FF FA 18 01 FF F0", "FF FA 18 00 76 74 31 30 30 FF F0"},
      // The server agreeing to the opening: no answer.
      {"FF FD 18", ""},
      {"FF FD 03", ""},
      {"FF FB 03", ""},
      {"FF FB 01", ""},
      // Anything else asked for is refused; anything else told is left alone.
      {"FF FB 25", "FF FE 25"},
      {"FF FD 22", "FF FC 22"},
      {"FF FD 06", "FF FC 06"},
      {"FF FE 01", ""},
      {"FF FC 01", ""},
      {"FF FA 20 01 FF F0", ""},
      {"FF F1", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.received);
    int result = -1;
    EXPECT_EQ(ReplyOnSocket(Hex(row.received), &result), Hex(row.reply));
    EXPECT_EQ(result, row.reply[0] != 0 ? 1 : 0);
  }
}

TEST(TelnetOptionsTest, ALinuxServersFirstRequestsAreAnsweredInOneSend) {
  // What a Linux telnetd opens with, answered in order.
  int result = -1;
  EXPECT_EQ(ReplyOnSocket(Hex("FF FB 25 FF FD 18 FF FD 20 FF FD 23 FF FD 27 FF FD 24 FF FB 03 "
                              "FF FD 03 FF FB 01 FF FD 1F"),
                          &result),
            Hex("FF FE 25 FF FC 20 FF FC 23 FF FC 27 FF FC 24 FF FA 1F 00 50 00 18 FF F0"));
  EXPECT_EQ(result, 1);
}

TEST(TelnetOptionsTest, CommandsAreFoundWhereverTheyStand) {
  const struct {
    const char* what;
    const char* received;
    const char* replies;
    bool hasText;
  } cases[] = {
      // A subnegotiation of 7 bytes puts the next command off a 3-byte grid.
      {"after a longer subnegotiation", "FF FA 27 01 00 FF F0 FF FD 01", "FF FC 01", false},
      {"after text", "0D 0A 4C FF FD 01", "FF FC 01", true},
      {"an escaped FF is data", "FF FF FD 01", "", true},
      {"a command cut off at the end", "FF FD", "", false},
      {"a subnegotiation without its end", "FF FA 18 01 FF", "", false},
      {"line ends alone are no banner", "FF FD 06 0D 0A 00", "FF FC 06", false},
      {"the banner behind options", "FF FD 06 0D 0A 4C 69 6E 75 78", "FF FC 06", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string received = Hex(c.received);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(received.data()),
                                         received.size());
    std::string replies;
    TelnetOptionAnswers(bytes, replies);
    EXPECT_EQ(replies, Hex(c.replies));
    EXPECT_EQ(TelnetHasText(bytes), c.hasText);
  }
}

}  // namespace
}  // namespace kestrin
