#include "common/switch_port_files.h"

#include <cstdio>

namespace kestrin {

std::string SwitchMonthFileName(uint32_t key, const char* suffix, int month) {
  char name[64];
  std::snprintf(name, sizeof name, "%08X%s.%02d.his", key, suffix, month);
  return name;
}

}  // namespace kestrin
