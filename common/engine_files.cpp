#include "common/engine_files.h"

#include <cstdio>

namespace kestrin {

std::string SwitchFileName(uint32_t key, const char* suffix) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", key);
  return std::string(hex).append(suffix);
}

}  // namespace kestrin
