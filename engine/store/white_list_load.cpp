#include "engine/store/white_list_load.h"

#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/white_list_file.h"
#include "common/white_list_path.h"
#include "engine/core/folders.h"

namespace kestrin {

std::string WhiteListText() {
  if (Folders.install.empty()) return {};
  std::string listPath;
  uint32_t error = 0;
  const std::u16string pathFile =
      SettingsFilePath(PathArg(Folders.install), kWhiteListPathFileName);
  if (WhiteListPathRead(PathArg(pathFile), listPath, &error) != 0 || listPath.empty()) return {};

  uint32_t size = 0, attributes = 0;
  if (FileQueryInfo(PathArg(listPath), &size, &attributes, &error) != 0) return {};
  if (size < kWhiteListMinBytes || size > kWhiteListMaxBytes) return {};
  std::string text(size, '\0');
  const int got = RecordFileRead(PathArg(listPath), kWholeFile, 1, text.data(), size, &error);
  if (got < static_cast<int>(kWhiteListMinBytes)) return {};
  text.resize(static_cast<size_t>(got));
  return text;
}

}  // namespace kestrin
