#include "engine/report/client_report_files.h"

#include "common/record_file.h"
#include "common/security.h"
#include "platform/codepage.h"

namespace kestrin {

std::u16string ClientPathJoin(const std::u16string& folder, std::string_view name) {
  return folder + u"/" + platform::Cp932ToUtf16(name);
}

bool ClientFolderMake(const std::u16string& folder) {
  uint32_t error = 0;
  const int result = FolderCreate(PathArg(folder), 0, &error);
  return result == kLibSuccess || result == kLibFolderExists;
}

bool ClientFileReplace(const std::u16string& folder, std::string_view name,
                       std::string_view bytes) {
  uint32_t error = 0;
  const std::u16string path = ClientPathJoin(folder, name);
  return RecordFileReplace(PathArg(path), bytes.data(), static_cast<uint32_t>(bytes.size()), false,
                           &error) >= 0;
}

bool ClientFileAppend(const std::u16string& folder, std::string_view name, std::string_view bytes) {
  if (bytes.empty()) return true;
  uint32_t error = 0;
  const std::u16string path = ClientPathJoin(folder, name);
  return RecordFileWrite(PathArg(path), static_cast<uint32_t>(bytes.size()) | kByteUnits,
                         kRecordAppendBytes, bytes.data(), &error) >= 0;
}

bool ClientRecordAppend(const std::u16string& folder, std::string_view name, const void* record,
                        size_t size) {
  uint32_t error = 0;
  const std::u16string path = ClientPathJoin(folder, name);
  return RecordFileWrite(PathArg(path), static_cast<uint32_t>(size), kRecordAppend, record,
                         &error) >= 0;
}

}  // namespace kestrin
