#pragma once
// A configuration file for tests: the engine's three folders in a temp folder, named to the
// process through $KESTRIN_CONFIG for as long as the object lives.

#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

// The file's text: the engine section with the folder values given (an empty one is left out).
inline std::string EngineConfigText(const std::string& install, const std::string& project,
                                    const std::string& log) {
  std::string text = "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n";
  if (!install.empty()) text += "InstallLocation = " + install + "\n";
  if (!project.empty()) text += "ProjectLocation = " + project + "\n";
  if (!log.empty()) text += "ApplicationLog = " + log + "\n";
  return text;
}

class EngineConfig {
 public:
  EngineConfig(const std::string& install, const std::string& project, const std::string& log)
      : path_(Written(dir_.File("kestrin.conf"), EngineConfigText(install, project, log))),
        env_("KESTRIN_CONFIG", path_) {}
  const std::string& Path() const { return path_; }

 private:
  static std::string Written(const std::string& path, const std::string& text) {
    WriteWholeFile(path, text);
    return path;
  }
  TempDir dir_;
  std::string path_;
  ScopedEnv env_;
};

}  // namespace kestrin::testing
