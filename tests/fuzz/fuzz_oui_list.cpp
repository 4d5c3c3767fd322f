// "oui.txt" is an outside file: whatever it holds, indexing it and searching it must stay inside
// the text and the caller's buffer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/oui.h"

namespace {

// A folder of its own for the list, removed when the fuzzer exits.
struct ListFolder {
  std::string path;
  std::string file;
  ListFolder() {
    char name[] = "/tmp/fuzz_oui_XXXXXX";
    if (::mkdtemp(name) != nullptr) path = name;
    file = path + "/" + kestrin::kOuiFileName;
  }
  ~ListFolder() {
    ::unlink(file.c_str());
    ::rmdir(path.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ListFolder folder;
  static long round = 0;
  const char* text = reinterpret_cast<const char*>(data);

  char name[kestrin::kOuiNameBytes];
  kestrin::OuiSearchText("00-00-0C", text, size, name);
  if (size > 3) {
    const std::string key(text, 3);
    kestrin::OuiSearchText(key.c_str(), text + 3, size - 3, name);
  }

  // The same bytes as the installed list; a new modification time makes every round index anew.
  if (FILE* f = std::fopen(folder.file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000 + ++round, 0}};
  ::utimensat(AT_FDCWD, folder.file.c_str(), times, 0);
  char vendor[20];
  for (const uint8_t prefix : {0x00, 0x08, 0x20}) {
    const uint8_t mac[6] = {prefix, 0x00, size > 0 ? data[0] : uint8_t{0x0C}};
    kestrin::OuiLookup(folder.path, mac, vendor, sizeof vendor);
  }
  return 0;
}
