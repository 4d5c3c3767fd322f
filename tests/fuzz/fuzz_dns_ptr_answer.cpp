// A DNS server's answer to the reverse lookup is outside input: any bytes, any pointers.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/probes/dns_ptr_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrin::DnsPtrAnswer answer;
  kestrin::DnsPtrAnswerParse(std::span<const uint8_t>(data, size), answer);
  return 0;
}
