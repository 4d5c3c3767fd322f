#pragma once
// The engine's folders for a benchmark of the store: Install, Project, Project/Devs and
// Project/Smart, made empty in one temporary folder of the benchmark and named to the engine.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "engine/core/folders.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {

// The benchmark's temporary folder, removed at its end.
inline testing::TempDir& BenchDir() {
  static testing::TempDir dir;
  return dir;
}

inline void StoreFoldersFresh() {
  testing::TempDir& dir = BenchDir();
  std::filesystem::remove_all(dir.File("Install"));
  std::filesystem::remove_all(dir.File("Project"));
  for (const char* folder : {"Install", "Project", "Project/Devs", "Project/Smart"}) {
    ::mkdir(dir.File(folder).c_str(), 0770);
  }
  Folders = EngineFolders{};
  Folders.install = platform::Utf8ToUtf16(dir.File("Install"));
  Folders.project = platform::Utf8ToUtf16(dir.File("Project"));
  Folders.devs = platform::Utf8ToUtf16(dir.File("Project/Devs"));
  Folders.smart = platform::Utf8ToUtf16(dir.File("Project/Smart"));
}

}  // namespace kestrin
