#include "engine/probes/netbios_packet.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/probes/nbt_answer_builder.h"

namespace kestrin {
namespace {

using testing::NbtAnswerBytes;
using testing::NbtTestAnswer;

uint32_t Net(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(NetbiosPacketTest, QueryIsTheFiftyBytesOfANodeStatusRequestForStar) {
  // 198.18.0.10: transaction id 198 + 256 x 18 = 0x12C6.
  NbtQuery query = NbtQueryBuild(Net("198.18.0.10"));
  NbtHeaderHton(query);
  // clang-format off
  const uint8_t expected[] = {
      0x12, 0xC6, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header
      0x20, 'C', 'K',                                                           // "*", encoded
      'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',
      'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',
      'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',
      0x00,
      0x00, 0x21, 0x00, 0x01};                                                  // NBSTAT, IN
  // clang-format on
  ASSERT_EQ(sizeof query, sizeof expected);
  EXPECT_EQ(std::memcmp(&query, expected, sizeof expected), 0);
  EXPECT_EQ(NbtTransactionId(Net("10.1.2.3")), 10 + 256 * 1);
}

TEST(NetbiosPacketTest, AnswerGivesTheActiveNamesOfSuffixZeroAndTheUnitId) {
  NbtTestAnswer a;
  a.names = {{"KESTRIN-PC", 0x00, 0x0400},
             {"KESTRIN-PC", 0x20, 0x0400},
             {"LABGROUP", 0x00, 0x8400},
             {"LABGROUP", 0x1E, 0x8400}};
  a.unitId = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  const std::string bytes = NbtAnswerBytes(a);
  const NbtAnswer answer = NbtAnswerRead(Bytes(bytes));
  EXPECT_EQ(answer.result, kNbtAnswerParsed);
  EXPECT_EQ(answer.nameCount, 4);
  EXPECT_STREQ(answer.name, "KESTRIN-PC");
  EXPECT_STREQ(answer.workgroup, "LABGROUP");
  ASSERT_TRUE(answer.hasUnitId);
  const uint8_t unit[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(std::memcmp(answer.unitId, unit, 6), 0);

  uint16_t id = 0;
  ASSERT_TRUE(NbtDatagramTransactionId(Bytes(bytes), id));
  EXPECT_EQ(id, a.transactionId);
}

TEST(NetbiosPacketTest, AnswerChecksAndNameRulesCase) {
  const struct {
    const char* what;
    NbtTestAnswer answer;
    size_t cutTo;  // 0: whole
    int result;
    const char* name;
    const char* workgroup;
    bool hasUnitId;
  } cases[] = {
      {"lower case is raised, a Shift_JIS pair is left alone, blanks cut",
       {.names = {{"\x83\x61pc-a   ", 0, 0x0400}}},
       0,
       kNbtAnswerParsed,
       "\x83\x61PC-A",
       "",
       true},
      {"fifteen characters are the whole name",
       {.names = {{"ABCDEFGHIJKLMNO", 0, 0x0400}}},
       0,
       kNbtAnswerParsed,
       "ABCDEFGHIJKLMNO",
       "",
       true},
      {"a group name only gives the workgroup",
       {.names = {{"WORKGROUP", 0, 0x8400}}},
       0,
       kNbtAnswerParsed,
       "",
       "WORKGROUP",
       true},
      {"other suffixes and inactive names do not count",
       {.names = {{"SRV", 0x20, 0x0400}, {"OLD", 0x00, 0x0000}, {"NEW", 0x00, 0x0400}}},
       0,
       kNbtAnswerParsed,
       "NEW",
       "",
       true},
      {"no active name of suffix 0",
       {.names = {{"SRV", 0x20, 0x0400}, {"OLD", 0, 0}}},
       0,
       kNbtAnswerNoName,
       "",
       "",
       false},
      {"57 bytes are too short",
       {.names = {{"SRV", 0, 0x0400}}},
       57,
       kNbtAnswerTooShort,
       "",
       "",
       false},
      {"not authoritative",
       {.flags = 0x8000, .names = {{"SRV", 0, 0x0400}}},
       0,
       kNbtAnswerNotPositive,
       "",
       "",
       false},
      {"not a response",
       {.flags = 0x0400, .names = {{"SRV", 0, 0x0400}}},
       0,
       kNbtAnswerNotPositive,
       "",
       "",
       false},
      {"two answers",
       {.answerCount = 2, .names = {{"SRV", 0, 0x0400}}},
       0,
       kNbtAnswerNotOne,
       "",
       "",
       false},
      {"type NB",
       {.type = 0x0020, .names = {{"SRV", 0, 0x0400}}},
       0,
       kNbtAnswerNotStatus,
       "",
       "",
       false},
      {"class 2",
       {.answerClass = 0x0002, .names = {{"SRV", 0, 0x0400}}},
       0,
       kNbtAnswerNotStatus,
       "",
       "",
       false},
      // 200 names announced, one there: the walk stays inside the datagram.
      {"a count beyond the datagram",
       {.nameCount = 200, .names = {{"SRV", 0, 0x0400}}, .unitId = {}},
       0,
       kNbtAnswerParsed,
       "SRV",
       "",
       false},
      {"a unit id cut short",
       {.names = {{"SRV", 0, 0x0400}}, .unitId = {1, 2, 3}},
       0,
       kNbtAnswerParsed,
       "SRV",
       "",
       false},
      {"a name entry cut short",
       {.names = {{"SRV", 0, 0x0400}, {"WG", 0, 0x8400}}, .unitId = {}},
       57 + 18 + 10,
       kNbtAnswerParsed,
       "SRV",
       "",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = NbtAnswerBytes(c.answer);
    if (c.cutTo != 0) bytes.resize(c.cutTo);
    const NbtAnswer answer = NbtAnswerRead(Bytes(bytes));
    EXPECT_EQ(answer.result, c.result);
    if (c.result != kNbtAnswerParsed && c.result != kNbtAnswerNoName) continue;
    EXPECT_STREQ(answer.name, c.name);
    EXPECT_STREQ(answer.workgroup, c.workgroup);
    EXPECT_EQ(answer.hasUnitId, c.hasUnitId);
  }
}

TEST(NetbiosPacketTest, ADatagramOfOneByteHasNoTransactionId) {
  uint16_t id = 7;
  const uint8_t one[1] = {0x12};
  EXPECT_FALSE(NbtDatagramTransactionId(one, id));
  EXPECT_EQ(NbtAnswerRead({}).result, kNbtAnswerTooShort);
}

}  // namespace
}  // namespace kestrin
