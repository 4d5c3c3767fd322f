#include "common/white_list_path.h"

#include <cstring>

#include "common/lib_error.h"
#include "common/settings_files.h"
#include "common/text_field.h"

namespace kestrin {

int WhiteListPathRead(const PathArg& file, std::string& whiteListPath, uint32_t* errOut) {
  WhiteListPathRecord record;
  std::memset(&record, 0, sizeof record);
  uint32_t got = 0;
  const int rc = SettingsFileReadPrefix(file, &record, sizeof record, &got, errOut);
  if (rc != kLibSuccess) return rc;
  whiteListPath = std::string(FieldText(record.path));
  return kLibSuccess;
}

int WhiteListPathWrite(const PathArg& file, std::string_view whiteListPath, uint32_t* errOut) {
  WhiteListPathRecord record;
  if (whiteListPath.find('\0') != std::string_view::npos) return kLibBadArgument;
  if (!SetFieldText(record.path, whiteListPath)) return kLibBadArgument;
  return SettingsFileWriteWhole(file, &record, sizeof record, errOut);
}

}  // namespace kestrin
