// The server-information helper's answer lines carry what a host on the network said; the engine
// reads them with a bound and must take any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/probes/server_info_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  kestrin::ServerInfoAnswer answer;
  kestrin::ServerInfoAnswerParse(line, "198.18.0.5", answer);
  // The address the engine asks about comes from its own table, but is checked the same way.
  kestrin::ServerInfoAddressValid(line);
  return 0;
}
