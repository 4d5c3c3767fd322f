#pragma once
// A small INI reader: "[section]" lines, "key = value" lines, comments starting with ';' or '#'.
// Section names are taken verbatim (they may hold backslashes); keys compare without regard to
// ASCII case, as registry value names do.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin::platform {

class IniFile {
 public:
  // Reads the file; false when it cannot be opened (errno is kept).
  bool Load(const std::string& path);
  void Parse(std::string_view text);

  // The value, or nothing when the section or key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

 private:
  static std::string Fold(std::string_view text);
  std::map<std::string, std::map<std::string, std::string>> sections_;
};

}  // namespace kestrin::platform
