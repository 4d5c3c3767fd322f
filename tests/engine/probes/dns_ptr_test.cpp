// The reverse lookup's question name and the reading of answers, from messages built by hand.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/probes/dns_ptr_answer.h"

namespace kestrin {
namespace {

uint32_t Net(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

TEST(DnsPtrQueryNameTest, ReversesTheOctets) {
  EXPECT_EQ(DnsPtrQueryName(Net("10.1.2.3")), "3.2.1.10.IN-ADDR.ARPA");
  EXPECT_EQ(DnsPtrQueryName(Net("198.18.0.255")), "255.0.18.198.IN-ADDR.ARPA");
  EXPECT_EQ(DnsPtrQueryName(Net("0.0.0.1")), "1.0.0.0.IN-ADDR.ARPA");
}

// A DNS message built label by label.
struct Message {
  std::vector<uint8_t> bytes;

  Message(uint16_t flags, uint16_t answers) {
    bytes = {0x12,
             0x34,
             uint8_t(flags >> 8),
             uint8_t(flags),
             0,
             1,
             uint8_t(answers >> 8),
             uint8_t(answers),
             0,
             0,
             0,
             0};
    Name("5.0.18.198.in-addr.arpa");
    U16(12);
    U16(1);
  }
  void U16(uint16_t v) {
    bytes.push_back(uint8_t(v >> 8));
    bytes.push_back(uint8_t(v));
  }
  void Name(const std::string& dotted) {
    size_t start = 0;
    while (start < dotted.size()) {
      size_t dot = dotted.find('.', start);
      if (dot == std::string::npos) dot = dotted.size();
      bytes.push_back(uint8_t(dot - start));
      bytes.insert(bytes.end(), dotted.begin() + long(start), dotted.begin() + long(dot));
      start = dot + 1;
    }
    bytes.push_back(0);
  }
  // A record owned by the question's name (a pointer to offset 12) whose data is a name.
  void NameRecord(uint16_t type, const std::string& target) {
    bytes.push_back(0xC0);
    bytes.push_back(12);
    U16(type);
    U16(1);
    U16(0);
    U16(60);
    Message data(0, 0);
    data.bytes.clear();
    data.Name(target);
    U16(uint16_t(data.bytes.size()));
    bytes.insert(bytes.end(), data.bytes.begin(), data.bytes.end());
  }
  void AddressRecord() {
    bytes.insert(bytes.end(), {0xC0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 198, 18, 0, 5});
  }
};

constexpr uint16_t kAnswerFlags = 0x8180;

TEST(DnsPtrAnswerTest, TakesTheFirstPtrAndNamesAnAlias) {
  const struct {
    const char* name;
    Message message;
    bool readable;
    const char* hostName;
    const char* alias;
  } cases[] = {
      {"one ptr",
       [] {
         Message m(kAnswerFlags, 1);
         m.NameRecord(12, "winhost.lab");
         return m;
       }(),
       true, "winhost.lab", ""},
      {"two ptrs: the first",
       [] {
         Message m(kAnswerFlags, 2);
         m.NameRecord(12, "first.lab");
         m.NameRecord(12, "second.lab");
         return m;
       }(),
       true, "first.lab", ""},
      {"a cname of a classless delegation and its ptr",
       [] {
         Message m(kAnswerFlags, 2);
         m.NameRecord(5, "5.0/26.0.18.198.in-addr.arpa");
         m.NameRecord(12, "delegated.lab");
         return m;
       }(),
       true, "delegated.lab", "5.0/26.0.18.198.in-addr.arpa"},
      {"a cname alone",
       [] {
         Message m(kAnswerFlags, 1);
         m.NameRecord(5, "5.0/26.0.18.198.in-addr.arpa");
         return m;
       }(),
       true, "", "5.0/26.0.18.198.in-addr.arpa"},
      {"an address record before the ptr",
       [] {
         Message m(kAnswerFlags, 2);
         m.AddressRecord();
         m.NameRecord(12, "after.lab");
         return m;
       }(),
       true, "after.lab", ""},
      {"no records", Message(kAnswerFlags | 3, 0), true, "", ""},
      {"a question, not an answer", Message(0x0100, 0), false, "", ""},
      {"a record counted but missing", Message(kAnswerFlags, 1), false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DnsPtrAnswer answer;
    EXPECT_EQ(DnsPtrAnswerParse(c.message.bytes, answer), c.readable);
    EXPECT_EQ(answer.hostName, c.hostName);
    EXPECT_EQ(answer.alias, c.alias);
  }
}

TEST(DnsPtrAnswerTest, RefusesLengthsAndPointersOutsideTheMessage) {
  Message good(kAnswerFlags, 1);
  good.NameRecord(12, "winhost.lab");
  DnsPtrAnswer answer;
  // Every cut of a good answer is read without reading past it.
  for (size_t size = 0; size < good.bytes.size(); ++size) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> cut(good.bytes.begin(), good.bytes.begin() + long(size));
    DnsPtrAnswerParse(cut, answer);
    EXPECT_TRUE(answer.hostName.empty());
  }
  // A data length beyond the message.
  Message longData(kAnswerFlags, 1);
  longData.NameRecord(12, "winhost.lab");
  longData.bytes[longData.bytes.size() - 14] = 0x40;
  EXPECT_FALSE(DnsPtrAnswerParse(longData.bytes, answer));
  // A name that points at itself.
  Message loop(kAnswerFlags, 1);
  loop.bytes.insert(loop.bytes.end(), {0xC0, 12, 0, 12, 0, 1, 0, 0, 0, 60, 0, 2});
  const uint8_t self = uint8_t(loop.bytes.size());
  loop.bytes.insert(loop.bytes.end(), {0xC0, self});
  EXPECT_TRUE(DnsPtrAnswerParse(loop.bytes, answer));
  EXPECT_TRUE(answer.hostName.empty());
  // A name longer than its record's data.
  Message spill(kAnswerFlags, 1);
  spill.NameRecord(12, "winhost.lab");
  spill.bytes[spill.bytes.size() - 14] = 3;  // data length 3 of a 13-byte name
  DnsPtrAnswerParse(spill.bytes, answer);
  EXPECT_TRUE(answer.hostName.empty());
}

}  // namespace
}  // namespace kestrin
