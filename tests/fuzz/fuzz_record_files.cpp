// The record files that any writer of the shared folders may have left: the settings record with
// its clamps, the two registration histories, the manager's two view files and the engine's ring
// log. The fuzzer's bytes are each file in turn; every reader must stay inside the file and its
// buffers, and what it hands on must keep the limits its callers loop by.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/control_file.h"
#include "common/control_record.h"
#include "common/registration_lists.h"
#include "common/view_files.h"
#include "engine/core/log.h"

namespace {

using namespace kestrin;

// A folder of its own with the engine's configuration pointing its log there, removed at exit.
struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/fuzz_record_files_XXXXXX";
    if (::mkdtemp(name) != nullptr) path = name;
    const std::string config = path + "/kestrin.conf";
    std::FILE* out = std::fopen(config.c_str(), "w");
    if (out != nullptr) {
      std::fprintf(out,
                   "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\nInstallLocation = %s\n"
                   "ProjectLocation = %s\nApplicationLog = %s\n",
                   path.c_str(), path.c_str(), path.c_str());
      std::fclose(out);
    }
    ::setenv("KESTRIN_CONFIG", config.c_str(), 1);
  }
  ~Folder() {
    for (const char* name : {"kestrin.conf", "file", "file.bad", "Holdvane.log"}) {
      ::unlink((path + "/" + name).c_str());
    }
    ::rmdir(path.c_str());
  }
  std::string File(const char* name) const { return path + "/" + name; }
};

void Put(const std::string& path, const uint8_t* data, size_t size) {
  ::unlink(path.c_str());
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
  std::fclose(out);
}

void SettingsRecord(const Folder& folder, const uint8_t* data, size_t size) {
  const std::string path = folder.File("file");
  Put(path, data, size);
  ::unlink(folder.File("file.bad").c_str());
  ControlRecord record{};
  uint32_t err = 0;
  const int rc = ControlFileLoad(path, record, &err);
  if (rc == kControlFileLoaded) {
    if (record.groupCount > kMaxGroups) std::abort();
    for (const GroupRecord& group : record.groups) {
      if (group.switchCount > kMaxSwitchesPerGroup) std::abort();
    }
  } else if (rc != kControlFileDamaged || size == kControlRecordSize) {
    std::abort();  // a regular file of ours is either whole or damaged
  }
}

void RegistrationLists(const Folder& folder, const uint8_t* data, size_t size) {
  const std::string path = folder.File("file");
  Put(path, data, size);
  std::vector<GroupListRecord> groups;
  if (GroupListRead(path, groups, nullptr) != 0 || groups.size() != size / sizeof(GroupListRecord))
    std::abort();
  std::vector<SwitchListRecord> switches;
  if (SwitchListRead(path, switches, nullptr) != 0 ||
      switches.size() != size / sizeof(SwitchListRecord))
    std::abort();
  for (const GroupListRecord& g : groups) (void)strnlen(g.name, sizeof g.name);
}

// The manager's view files as its start takes them: read whole or not at all, then cleared and
// clamped, after which every sort column is one its list has.
void ViewFiles(const uint8_t* data, size_t size) {
  WindowLayoutRecord layout = WindowLayoutDefaults();
  if (size >= sizeof layout) std::memcpy(&layout, data, sizeof layout);
  ViewStateBlock view = ViewStateDefaults();
  if (size >= sizeof view) std::memcpy(&view, data, sizeof view);
  ViewStateClearRuntime(view);
  ViewStateValidateSortColumns(view);
  const ViewStateBlock once = view;
  ViewStateValidateSortColumns(view);
  if (std::memcmp(&once, &view, sizeof view) != 0) std::abort();  // valid columns stay
  // As the save at exit does: the window's normal size in 64 bits, clamped to what an int holds.
  const int64_t width = int64_t{layout.placement.normalRight} - layout.placement.normalLeft;
  const int64_t height = int64_t{layout.placement.normalBottom} - layout.placement.normalTop;
  ViewStateClampSplitters(view, static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX)),
                          static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT32_MAX)));
}

// The ring log with any header: one line is written, and the header it leaves points inside the
// ring, at a line that lies inside the file.
void RingLog(const Folder& folder, const uint8_t* data, size_t size) {
  const std::string path = folder.File("Holdvane.log");
  Put(path, data, size);
  EngineLogWrite(kLogStatus, u"0001", u"fuzz", u"0001", u"Fuzz");
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) std::abort();
  EngineLogHeader header{};
  const size_t got = std::fread(&header, 1, sizeof header, in);
  std::fseek(in, 0, SEEK_END);
  const long fileSize = std::ftell(in);
  std::fclose(in);
  if (got != sizeof header || header.nextIndex < 1 || header.nextIndex > kEngineLogCapacity) {
    std::abort();
  }
  if (static_cast<long>(header.nextIndex + 1) * kEngineLogLineBytes > fileSize) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;
  if (folder.path.empty() || size > 64 * 1024) return 0;
  SettingsRecord(folder, data, size);
  RegistrationLists(folder, data, size);
  ViewFiles(data, size);
  RingLog(folder, data, size);
  return 0;
}
