#pragma once
// The reverse lookup of a device's address: the PTR question's name, and the name read out of
// the answer a DNS server sent (outside input: every length and pointer is checked against the
// message).

#include <cstdint>
#include <span>
#include <string>

namespace kestrin {

// "%d.%d.%d.%d.IN-ADDR.ARPA" of the four octets in reverse order; addressNet in network order
// (10.1.2.3 gives "3.2.1.10.IN-ADDR.ARPA").
std::string DnsPtrQueryName(uint32_t addressNet);

// What an answer names: the host name of its first PTR record, and the target of its first CNAME
// record (a classless delegation points the address's name at another name, whose PTR record the
// server may or may not have added). Names are as dn_expand writes them, without the final dot.
struct DnsPtrAnswer {
  std::string hostName;  // empty: no PTR record
  std::string alias;     // empty: no CNAME record
};

// Reads an answer message. False when it is no answer or cannot be read; records of other types
// are passed over.
bool DnsPtrAnswerParse(std::span<const uint8_t> message, DnsPtrAnswer& answer);

}  // namespace kestrin
