#include "common/engine_files.h"

#include <cstdio>

namespace kestrin {

std::string SwitchFileName(uint32_t key, const char* suffix) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", key);
  return std::string(hex).append(suffix);
}

std::string SwitchTrafficHistoryName(uint32_t key, int month) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".SW.TRAFFIC.%02d.his", month);
  return SwitchFileName(key, suffix);
}

}  // namespace kestrin
