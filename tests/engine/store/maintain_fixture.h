#pragma once
// A fixture for the history deletion and the stored-data maintenance: the store's folders, and
// besides them the Base and ABCD folders and an ApplicationLog folder named by a configuration
// file, with helpers for files named by hand.

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "common/stamp.h"
#include "tests/engine/store/store_fixture.h"
#include "tests/support/engine_config.h"

namespace kestrin::testing {

// Seconds since 2000 of a 14-digit local time.
inline uint32_t Seconds(const char* stamp) { return StampToSecondsA(stamp, kStampBaseYear); }

// Every per-device file of a test MAC, named by hand.
inline std::vector<std::string> DeviceFiles(uint8_t macLast) {
  std::vector<std::string> names;
  for (const char* suffix : {".name.dev", ".mail.srv", ".sys.res", ".sto.res", ".prn_time.file",
                             ".prn.now", ".ups_time.file", ".ups.now", ".prn.hist.0", ".prn.hist.1",
                             ".ups.hist.0", ".ups.hist.1", ".ftp_info.file", ".web_info.file"}) {
    names.push_back(MacName(macLast, suffix));
  }
  for (int month = 1; month <= 12; ++month) {
    char sys[16], sto[16];
    std::snprintf(sys, sizeof sys, ".sys.%02d.his", month);
    std::snprintf(sto, sizeof sto, ".sto.%02d.his", month);
    names.push_back(MacName(macLast, sys));
    names.push_back(MacName(macLast, sto));
  }
  return names;
}

class MaintainTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    for (const char* folder : {"Project/Base", "Project/ABCD", "Log", "Outside"}) {
      ::mkdir(dir.File(folder).c_str(), 0770);
    }
    Folders.base = platform::Utf8ToUtf16(dir.File("Project/Base"));
    Folders.abcd = platform::Utf8ToUtf16(dir.File("Project/ABCD"));
    config =
        std::make_unique<EngineConfig>(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  }

  void TearDown() override {
    config.reset();
    StoreTest::TearDown();
  }

  std::string Base(const std::string& name) const { return dir.File("Project/Base/" + name); }
  std::string Abcd(const std::string& name) const { return dir.File("Project/ABCD/" + name); }
  std::string Log(const std::string& name) const { return dir.File("Log/" + name); }
  // A folder outside the shared tree that links may point at; nothing may ever change in it.
  std::string Outside(const std::string& name) const { return dir.File("Outside/" + name); }

  static void Touch(const std::string& path) { WriteWholeFile(path, "kept"); }
  static void MakeFolders(const std::string& path) {
    std::string partial;
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
      partial = path.substr(0, slash);
      ::mkdir(partial.c_str(), 0770);
      if (slash == std::string::npos) break;
    }
  }

  // The whole file as bytes, "" when it is missing.
  static std::string Bytes(const std::string& path) {
    return FileExists(path) ? ReadWholeFile(path) : std::string();
  }

  std::unique_ptr<EngineConfig> config;
};

}  // namespace kestrin::testing
