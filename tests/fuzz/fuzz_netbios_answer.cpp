// Node-status answers come from any machine on the network: whatever a datagram holds, the reader
// stays inside it, and the names it gives are NUL-terminated texts of at most 15 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "engine/probes/netbios_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> datagram(data, size);
  uint16_t id = 0;
  kestrin::NbtDatagramTransactionId(datagram, id);
  const kestrin::NbtAnswer answer = kestrin::NbtAnswerRead(datagram);
  if (strnlen(answer.name, sizeof answer.name) > 15) std::abort();
  if (strnlen(answer.workgroup, sizeof answer.workgroup) > 15) std::abort();
  if (answer.hasUnitId && size < 57 + 6) std::abort();
  return 0;
}
