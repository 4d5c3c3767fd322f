#pragma once
// A temporary folder owned by one test: created empty, removed with everything in it.

#include <string>

namespace kestrin::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole-file helpers for assertions and fixtures.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Sets the file's times to a local time given as 14 digits YYYYMMDDhhmmss, as if it was last
// written then.
void FileWrittenAt(const std::string& path, const char* stamp);

}  // namespace kestrin::testing
