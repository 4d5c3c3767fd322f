#include "engine/probes/dns_ptr_answer.h"

#include <arpa/nameser.h>
#include <resolv.h>

#include <cstdio>

namespace kestrin {
namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kQuestionTail = 4;  // type and class
constexpr size_t kRecordTail = 10;   // type, class, TTL and data length
constexpr uint16_t kClassIn = 1;
constexpr uint16_t kTypeCname = 5;
constexpr uint16_t kTypePtr = 12;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The name at `at`: dn_expand follows compression pointers only inside the message and refuses
// loops. Returns the bytes the name takes at `at`, or -1.
int ExpandName(std::span<const uint8_t> message, const uint8_t* at, std::string& name) {
  char text[NS_MAXDNAME];
  const int used = ::dn_expand(message.data(), message.data() + message.size(), at, text,
                               static_cast<int>(sizeof text));
  if (used < 0) return -1;
  name = text;
  return used;
}

}  // namespace

std::string DnsPtrQueryName(uint32_t addressNet) {
  const auto* octets = reinterpret_cast<const uint8_t*>(&addressNet);
  char name[32];
  std::snprintf(name, sizeof name, "%d.%d.%d.%d.IN-ADDR.ARPA", octets[3], octets[2], octets[1],
                octets[0]);
  return name;
}

bool DnsPtrAnswerParse(std::span<const uint8_t> message, DnsPtrAnswer& answer) {
  answer = {};
  if (message.size() < kHeaderBytes) return false;
  const uint8_t* p = message.data();
  const uint8_t* const end = p + message.size();
  if ((p[2] & 0x80) == 0) return false;  // a question, not an answer
  const uint16_t questions = U16(p + 4);
  const uint16_t records = U16(p + 6);
  p += kHeaderBytes;

  std::string name;
  for (uint16_t q = 0; q < questions; ++q) {
    const int used = ExpandName(message, p, name);
    if (used < 0 || static_cast<size_t>(end - p) < static_cast<size_t>(used) + kQuestionTail) {
      return false;
    }
    p += used + kQuestionTail;
  }
  for (uint16_t r = 0; r < records; ++r) {
    const int used = ExpandName(message, p, name);
    if (used < 0 || static_cast<size_t>(end - p) < static_cast<size_t>(used) + kRecordTail) {
      return false;
    }
    p += used;
    const uint16_t type = U16(p);
    const uint16_t rrClass = U16(p + 2);
    const uint16_t length = U16(p + 8);
    p += kRecordTail;
    if (static_cast<size_t>(end - p) < length) return false;
    if (rrClass == kClassIn && (type == kTypePtr || type == kTypeCname)) {
      std::string& target = type == kTypePtr ? answer.hostName : answer.alias;
      // A name must lie inside its record's data.
      std::string data;
      const int dataUsed = ExpandName(message, p, data);
      if (dataUsed > 0 && dataUsed <= length && target.empty()) target = data;
    }
    if (!answer.hostName.empty()) return true;
    p += length;
  }
  return true;
}

}  // namespace kestrin
