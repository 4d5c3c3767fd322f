#pragma once
// Builds NetBIOS node-status answers byte by byte for the tests, from the wire layout (header,
// the 34-byte name, type, class, TTL, data length, name count, 18-byte name entries, unit id),
// so that a fault in the engine's own structures cannot hide in the test's input.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin::testing {

struct NbtTestName {
  std::string name;  // up to 15 bytes, padded with blanks
  uint8_t suffix = 0;
  uint16_t flags = 0x0400;  // active; 0x8000 for a group name
};

struct NbtTestAnswer {
  uint16_t transactionId = 0;
  uint16_t flags = 0x8400;  // response, authoritative
  uint16_t answerCount = 1;
  uint16_t type = 0x0021;
  uint16_t answerClass = 0x0001;
  int nameCount = -1;  // -1: the number of names
  std::vector<NbtTestName> names;
  std::vector<uint8_t> unitId = {0, 0, 0, 0, 0, 0};  // as many bytes as given
};

inline void PutU16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xFF));
}

inline std::string NbtAnswerBytes(const NbtTestAnswer& a) {
  std::string out;
  PutU16(out, a.transactionId);
  PutU16(out, a.flags);
  PutU16(out, 0);  // QDCOUNT
  PutU16(out, a.answerCount);
  PutU16(out, 0);
  PutU16(out, 0);
  out.push_back(0x20);
  out += "CK";
  out.append(30, 'A');
  out.push_back(0);
  PutU16(out, a.type);
  PutU16(out, a.answerClass);
  out.append(4, '\0');  // TTL
  const size_t count = a.names.size();
  PutU16(out, static_cast<uint16_t>(1 + count * 18 + a.unitId.size()));
  out.push_back(static_cast<char>(a.nameCount < 0 ? count : static_cast<size_t>(a.nameCount)));
  for (const NbtTestName& n : a.names) {
    std::string field = n.name.substr(0, 15);
    field.resize(15, ' ');
    out += field;
    out.push_back(static_cast<char>(n.suffix));
    PutU16(out, n.flags);
  }
  out.append(a.unitId.begin(), a.unitId.end());
  return out;
}

}  // namespace kestrin::testing
