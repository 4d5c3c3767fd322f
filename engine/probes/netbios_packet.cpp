#include "engine/probes/netbios_packet.h"

#include <arpa/inet.h>

#include <cstring>

#include "common/sjis_text.h"

namespace kestrin {
namespace {

// "*" padded with zero bytes to 16, each byte split into two nibbles plus 'A', behind the length
// 0x20 and followed by the empty root label.
constexpr uint8_t kStarName[34] = {0x20, 'C', 'K', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',
                                   'A',  'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',
                                   'A',  'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 0x00};

void HeaderSwap(NbtHeader& header, uint16_t (*swap)(uint16_t)) {
  header.transactionId = swap(header.transactionId);
  header.flags = swap(header.flags);
  header.questionCount = swap(header.questionCount);
  header.answerCount = swap(header.answerCount);
  header.authorityCount = swap(header.authorityCount);
  header.additionalCount = swap(header.additionalCount);
}

uint16_t Hton16(uint16_t value) { return htons(value); }
uint16_t Ntoh16(uint16_t value) { return ntohs(value); }

// An entry's 15 name characters as the device keeps them.
void NameCopy(const NbtNameEntry& entry, char (&out)[16]) {
  std::memcpy(out, entry.name, sizeof entry.name);
  out[15] = 0;
  SjisUpperCase(out, 15);
  size_t length = strnlen(out, 15);
  while (length > 0 && static_cast<uint8_t>(out[length - 1]) <= 0x20) out[--length] = 0;
}

}  // namespace

uint16_t NbtTransactionId(uint32_t addressNet) {
  const auto* octet = reinterpret_cast<const uint8_t*>(&addressNet);
  return static_cast<uint16_t>(octet[0] + 256 * octet[1]);
}

NbtQuery NbtQueryBuild(uint32_t addressNet) {
  NbtQuery query{};
  query.header.transactionId = NbtTransactionId(addressNet);
  query.header.questionCount = 1;
  std::memcpy(query.name, kStarName, sizeof query.name);
  query.type = kNbtTypeNodeStatus;
  query.queryClass = kNbtClassInternet;
  return query;
}

void NbtHeaderHton(NbtQuery& query) {
  HeaderSwap(query.header, Hton16);
  query.type = htons(query.type);
  query.queryClass = htons(query.queryClass);
}

void NbtHeaderNtoh(NbtAnswerHead& answer) {
  HeaderSwap(answer.header, Ntoh16);
  answer.type = ntohs(answer.type);
  answer.answerClass = ntohs(answer.answerClass);
  answer.ttl = ntohl(answer.ttl);
  answer.dataLength = ntohs(answer.dataLength);
}

bool NbtDatagramTransactionId(std::span<const uint8_t> datagram, uint16_t& id) {
  if (datagram.size() < 2) return false;
  id = static_cast<uint16_t>(datagram[0] << 8 | datagram[1]);
  return true;
}

NbtAnswer NbtAnswerRead(std::span<const uint8_t> datagram) {
  NbtAnswer answer;
  if (datagram.size() <= sizeof(NbtAnswerHead)) return answer;
  NbtAnswerHead head;
  std::memcpy(&head, datagram.data(), sizeof head);
  NbtHeaderNtoh(head);
  answer.nameCount = head.nameCount;
  const uint16_t positive = kNbtFlagResponse | kNbtFlagAuthoritative;
  if ((head.header.flags & positive) != positive) {
    answer.result = kNbtAnswerNotPositive;
    return answer;
  }
  if (head.header.answerCount != 1) {
    answer.result = kNbtAnswerNotOne;
    return answer;
  }
  if (head.type != kNbtTypeNodeStatus || head.answerClass != kNbtClassInternet) {
    answer.result = kNbtAnswerNotStatus;
    return answer;
  }

  const size_t namesAt = sizeof(NbtAnswerHead);
  for (size_t i = 0; i < head.nameCount; ++i) {
    const size_t at = namesAt + i * sizeof(NbtNameEntry);
    if (at + sizeof(NbtNameEntry) > datagram.size()) break;
    NbtNameEntry entry;
    std::memcpy(&entry, datagram.data() + at, sizeof entry);
    const uint16_t flags = ntohs(entry.flags);
    if (entry.suffix != 0 || (flags & kNbtNameActive) == 0) continue;
    NameCopy(entry, (flags & kNbtNameGroup) != 0 ? answer.workgroup : answer.name);
    if (answer.name[0] != 0 && answer.workgroup[0] != 0) break;
  }
  if (answer.name[0] == 0 && answer.workgroup[0] == 0) {
    answer.result = kNbtAnswerNoName;
    return answer;
  }

  const size_t unitAt = namesAt + size_t{head.nameCount} * sizeof(NbtNameEntry);
  if (unitAt + sizeof answer.unitId <= datagram.size()) {
    std::memcpy(answer.unitId, datagram.data() + unitAt, sizeof answer.unitId);
    answer.hasUnitId = true;
  }
  answer.result = kNbtAnswerParsed;
  return answer;
}

}  // namespace kestrin
