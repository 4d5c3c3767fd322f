#pragma once
// What the server-information helper (holdvane-serverinfo) and the engine say to each other, one
// line each way per device:
//
//   question  "<address>\n"                                        a dotted IPv4 address
//   answer    "<address> 0 <platform> <major> <minor> <type>\n"   the server information
//             "<address> <status>\n"                               the call failed with status
//
// Numbers are decimal u32; <type> holds the server type bits. The answer repeats the address so
// that the engine never takes one device's answer for another's. The helper's output is outside
// input to the engine (it carries what a host on the network said), so the parser takes any bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// No answer line is longer; a longer one is refused unread.
inline constexpr size_t kServerInfoAnswerMax = 96;

struct ServerInfoAnswer {
  uint32_t status = 0;  // 0: the fields below hold the answer
  uint32_t platformId = 0;
  uint32_t versionMajor = 0;
  uint32_t versionMinor = 0;
  uint32_t typeBits = 0;
};

std::string ServerInfoAnswerFormat(std::string_view address, const ServerInfoAnswer& answer);

// Reads one answer line (without its line end) for `address`. False when the line is not an
// answer of the form above or names another address.
bool ServerInfoAnswerParse(std::string_view line, std::string_view address,
                           ServerInfoAnswer& answer);

// True for a dotted IPv4 address of four decimal octets, the only question the helper takes.
bool ServerInfoAddressValid(std::string_view address);

}  // namespace kestrin
