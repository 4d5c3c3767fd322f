#pragma once
// Client disk-report datagrams built the way a client's tool sends them, for the receiver's and
// the store's tests: the 104-byte head with the MAC text, the total and the seven part lengths,
// then the parts; drive sections of part 1 with their S.M.A.R.T. block; and sent to 127.0.0.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace kestrin::testing {

inline constexpr char kClientMac[] = "00-1C-14-AB-CD-EF";
inline constexpr size_t kSmartBlockSize = 2664;

inline void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}
inline void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The datagram of `parts` from the host `mac`, every length and the total as they should be.
inline std::vector<uint8_t> ClientDatagram(const std::array<std::string, 7>& parts,
                                           std::string_view mac = kClientMac) {
  std::string bytes(104, '\0');
  std::memcpy(bytes.data(), mac.data(), std::min<size_t>(mac.size(), 17));
  uint32_t total = 104;
  for (size_t i = 0; i < parts.size(); ++i) {
    PutU32(bytes, 72 + 4 * i, static_cast<uint32_t>(parts[i].size()));
    total += static_cast<uint32_t>(parts[i].size());
    bytes += parts[i];
  }
  PutU32(bytes, 68, total);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// One attribute of a S.M.A.R.T. block.
struct SmartAttribute {
  uint8_t id;
  uint8_t current;
  uint8_t worst;
  uint8_t threshold;
  uint8_t raw[4];  // bytes 5..8 of the entry
};

// A S.M.A.R.T. block: the interface kind, the flag, the temperature and the attributes (the count
// is theirs unless `count` says otherwise).
inline std::string SmartBlock(uint32_t kind, uint32_t flag, int32_t temperature,
                              const std::vector<SmartAttribute>& attributes, int64_t count = -1) {
  std::string block(kSmartBlockSize, '\0');
  PutU32(block, 0xA08, kind);
  PutU32(block, 0x8EC, flag);
  PutU32(block, 0x99C,
         count < 0 ? static_cast<uint32_t>(attributes.size()) : static_cast<uint32_t>(count));
  PutU32(block, 0x9B4, static_cast<uint32_t>(temperature));
  for (size_t i = 0; i < attributes.size(); ++i) {
    const SmartAttribute& a = attributes[i];
    char* entry = block.data() + 0x600 + 12 * i;
    entry[0] = static_cast<char>(a.id);
    entry[3] = static_cast<char>(a.current);
    entry[4] = static_cast<char>(a.worst);
    std::memcpy(entry + 5, a.raw, 4);
    block[0x768 + 12 * i + 1] = static_cast<char>(a.threshold);
  }
  return block;
}

// A status line: the date, then tab-separated fields 1..23 ("f1".."f23"), the state text as field
// 24, and one field more.
inline std::string StatusLine(std::string_view date, std::string_view state) {
  std::string line(date);
  for (int i = 1; i < 24; ++i) line += "\tf" + std::to_string(i);
  line += "\t";
  line += state;
  line += "\tlast";
  return line;
}

// A drive section: the usage list, line 2, the status line, and line 4 holding 20 bytes before
// the block.
inline std::string DriveSection(std::string_view usage, std::string_view lineTwo,
                                std::string_view status, const std::string& block) {
  return std::string(usage) + "\r\n" + std::string(lineTwo) + "\r\n" + std::string(status) +
         "\r\n" + "SMART-DATA----------" + block + "\r\n";
}

// The line that separates sections; the next section starts 42 bytes after its start.
inline std::string BoundaryLine() { return "Boundary=----QMT-QX000000000000000000000\r\n"; }

// A report of `mac` whose `drives` drives are named D0.. (or <prefix>0..; each with one attribute
// and a temperature), their status lines dated `date` with the state text `state`.
inline std::vector<uint8_t> DrivesReport(std::string_view mac, int drives,
                                         std::string_view date = "2024/05/06 07:08:09",
                                         std::string_view state = "OK",
                                         std::string_view prefix = "D") {
  const std::string block = SmartBlock(1, 0, 30, {{0x05, 100, 100, 36, {1, 0, 0, 0}}});
  std::string partOne;
  std::string names;
  for (int i = 0; i < drives; ++i) {
    if (i > 0) partOne += BoundaryLine();
    partOne += DriveSection("C:\\1,2,3", "PC[--]u", StatusLine(date, state), block);
    names += std::string(prefix) + std::to_string(i) + "/////";
  }
  return ClientDatagram({partOne, "F0,F1,F2,F3,F4,F5,F6,F7,F8,F9,F10,F11,F12,F13,F14,F15,1.2.3",
                         "G0,G1,G2,G3", "H0:H1:x", names, "PRN", "ETC"},
                        mac);
}

// A UDP port that nothing on loopback uses now.
inline uint16_t FreeUdpPort() {
  platform::UniqueFd probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
  socklen_t length = sizeof address;
  ::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Sends the datagram to `port` on 127.0.0.1, from 127.0.0.<from> (any loopback address when 0).
// Returns the bytes sent, or -1.
inline ssize_t SendToLoopback(uint16_t port, const std::vector<uint8_t>& datagram,
                              uint8_t from = 0) {
  platform::UniqueFd sender(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (from != 0) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl((INADDR_LOOPBACK & 0xFFFFFF00u) | from);
    if (::bind(sender.Get(), reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return -1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  return ::sendto(sender.Get(), datagram.data(), datagram.size(), 0,
                  reinterpret_cast<sockaddr*>(&to), sizeof to);
}

}  // namespace kestrin::testing
