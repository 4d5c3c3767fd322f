#pragma once
// A configuration file for tests: the engine's three folders in a temp folder, named to the
// process through $KESTRIN_CONFIG for as long as the object lives.

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace kestrin::testing {

class EngineConfig {
 public:
  // Folder values; an empty one is left out of the file.
  EngineConfig(const std::string& install, const std::string& project, const std::string& log,
               const std::string& extra = "")
      : path_(dir_.File("kestrin.conf")) {
    std::string text = "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n";
    if (!install.empty()) text += "InstallLocation = " + install + "\n";
    if (!project.empty()) text += "ProjectLocation = " + project + "\n";
    if (!log.empty()) text += "ApplicationLog = " + log + "\n";
    text += extra;
    WriteWholeFile(path_, text);
    const char* old = std::getenv("KESTRIN_CONFIG");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    ::setenv("KESTRIN_CONFIG", path_.c_str(), 1);
  }
  ~EngineConfig() {
    if (hadOld_) {
      ::setenv("KESTRIN_CONFIG", old_.c_str(), 1);
    } else {
      ::unsetenv("KESTRIN_CONFIG");
    }
  }
  const std::string& Path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace kestrin::testing
