// The configuration file is read at every start; whatever it holds must not crash the reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrin::platform::IniFile ini;
  ini.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  ini.Get("SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane", "InstallLocation");
  return 0;
}
