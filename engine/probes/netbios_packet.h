#pragma once
// The NetBIOS node-status (NBSTAT) query that the engine sends to UDP port 137, and the reading
// of the answer. Every 16-bit word on the wire is in network byte order.
//
// Query, 50 bytes:
//   0  u16  transaction id: the device's first address octet + 256 x its second
//   2  u16  flags 0 (a query)
//   4  u16  QDCOUNT 1; 6, 8, 10: ANCOUNT, NSCOUNT, ARCOUNT 0
//   12 34   the name "*" in first-level encoding: length 0x20, "CK" and 30 "A", a zero byte
//   46 u16  type 0x0021 (NBSTAT); 48 u16 class 0x0001 (IN)
//
// Answer, as read: the same header and name, then TTL (u32) at 50, data length at 54, the number
// of names (u8) at 56, from 57 one 18-byte entry per name (15 name characters, a suffix byte, u16
// name flags), and after the names the 6-byte unit id (a MAC address). The reader trusts no
// count in it: every entry and the unit id are read only where they lie inside the datagram.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrin {

inline constexpr uint16_t kNbtPort = 137;
inline constexpr uint16_t kNbtTypeNodeStatus = 0x0021;
inline constexpr uint16_t kNbtClassInternet = 0x0001;
// Header flags of an answer that counts: a response that is authoritative.
inline constexpr uint16_t kNbtFlagResponse = 0x8000;
inline constexpr uint16_t kNbtFlagAuthoritative = 0x0400;
// Name flags of an entry.
inline constexpr uint16_t kNbtNameGroup = 0x8000;
inline constexpr uint16_t kNbtNameActive = 0x0400;
// Longest datagram read.
inline constexpr size_t kNbtReceiveBytes = 8192;

#pragma pack(push, 1)
struct NbtHeader {
  uint16_t transactionId;
  uint16_t flags;
  uint16_t questionCount;
  uint16_t answerCount;
  uint16_t authorityCount;
  uint16_t additionalCount;
};

struct NbtQuery {
  NbtHeader header;
  uint8_t name[34];
  uint16_t type;
  uint16_t queryClass;
};

// The fixed head of an answer, up to and including the number of names.
struct NbtAnswerHead {
  NbtHeader header;
  uint8_t name[34];
  uint16_t type;
  uint16_t answerClass;
  uint32_t ttl;
  uint16_t dataLength;
  uint8_t nameCount;
};

struct NbtNameEntry {
  char name[15];
  uint8_t suffix;
  uint16_t flags;
};
#pragma pack(pop)
static_assert(sizeof(NbtHeader) == 12);
static_assert(sizeof(NbtQuery) == 50);
static_assert(offsetof(NbtQuery, name) == 12);
static_assert(offsetof(NbtQuery, type) == 46);
static_assert(offsetof(NbtQuery, queryClass) == 48);
static_assert(sizeof(NbtAnswerHead) == 57);
static_assert(offsetof(NbtAnswerHead, ttl) == 50);
static_assert(offsetof(NbtAnswerHead, dataLength) == 54);
static_assert(offsetof(NbtAnswerHead, nameCount) == 56);
static_assert(sizeof(NbtNameEntry) == 18);

// The transaction id of the query to a device: the low 16 bits of its address as stored in
// network byte order, that is its first octet + 256 x its second.
uint16_t NbtTransactionId(uint32_t addressNet);

// The query to a device, in host byte order.
NbtQuery NbtQueryBuild(uint32_t addressNet);

// Turn the header words, type and class of a query (and of an answer also its TTL and data
// length) between host and network byte order. Each is its own inverse.
void NbtHeaderHton(NbtQuery& query);
void NbtHeaderNtoh(NbtAnswerHead& answer);

// What NbtAnswerRead found, with the codes NbtReplyParse returns.
inline constexpr int kNbtAnswerParsed = 0;
inline constexpr int kNbtAnswerTooShort = 3;     // 57 bytes or fewer
inline constexpr int kNbtAnswerNotPositive = 4;  // not a response, or not authoritative
inline constexpr int kNbtAnswerNotOne = 5;       // ANCOUNT is not 1
inline constexpr int kNbtAnswerNotStatus = 6;    // not type NBSTAT, class IN
inline constexpr int kNbtAnswerNoName = 7;       // no active name of suffix 0

struct NbtAnswer {
  int result = kNbtAnswerTooShort;
  uint8_t nameCount = 0;  // as the answer states it
  // The active names of suffix 0: the unique one and the group one (the workgroup), each its 15
  // characters upper-cased (a Shift_JIS pair left alone), trailing bytes of 0x20 or less removed,
  // NUL-terminated. Empty when the answer has none.
  char name[16] = {};
  char workgroup[16] = {};
  bool hasUnitId = false;  // the unit id lies inside the datagram
  uint8_t unitId[6] = {};
};

// The transaction id of a datagram, or false when it is shorter than two bytes.
bool NbtDatagramTransactionId(std::span<const uint8_t> datagram, uint16_t& id);

// Reads a node-status answer. Checks in turn the length, the response and authoritative flags,
// ANCOUNT 1, type NBSTAT and class IN; then walks the names while they lie inside the datagram,
// each active name of suffix 0 becoming the workgroup (a group name) or the name (any other),
// until both are known.
NbtAnswer NbtAnswerRead(std::span<const uint8_t> datagram);

}  // namespace kestrin
