#include "manager/dialogs/white_list_dialog.h"

#include "common/file_query.h"
#include "common/lib_error.h"
#include "common/res_string.h"
#include "common/settings_files.h"
#include "common/white_list_path.h"
#include "manager/command_ids.h"
#include "manager/dialogs/dialog_texts.h"
#include "manager/edit_text.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

std::u16string PathFile(const Manager& manager) {
  return SettingsFilePath(PathArg(manager.folders.settings.install), kWhiteListPathFileName);
}

// The field's text as white.list stores it: trimmed code page 932 of at most 279 bytes.
std::string StoredPath(std::u16string_view shown) {
  char buffer[kWhiteListPathMaxBytes + 1] = {};
  const size_t length = GetTrimmedEditText(shown, buffer, sizeof buffer);
  return std::string(buffer, length);
}

}  // namespace

std::u16string WhiteListDialogOpen(const Manager& manager) {
  std::string path;
  uint32_t error = 0;
  if (WhiteListPathRead(PathArg(PathFile(manager)), path, &error) != 0) return {};
  return platform::Cp932ToUtf16(path);
}

std::u16string WhiteListStartFolder(std::u16string_view shown) {
  const size_t slash = shown.find_last_of(u'/');
  if (slash == std::u16string_view::npos) return {};
  return std::u16string(shown.substr(0, slash == 0 ? 1 : slash));
}

WhiteListChoice WhiteListChoose(std::u16string_view chosen, DialogRefusal& refusal) {
  // The file is queried by the path white.list would hold. A path it cannot hold (too long, or
  // with characters code page 932 lacks) is never taken, and the user is told why.
  const std::string stored = StoredPath(chosen);
  if (stored.empty() || platform::Cp932ToUtf16(stored) != chosen) {
    refusal = DialogRefusal{};
    refusal.text = LimitMessage(kMsgWhiteListPathUnfit, static_cast<int>(kWhiteListPathMaxBytes));
    refusal.control = kWhiteListChooseButton;
    refusal.restoreText = false;
    return WhiteListChoice::kRefused;
  }
  uint32_t size = 0;
  uint32_t attributes = 0;
  uint32_t error = 0;
  if (FileQueryInfo(PathArg(stored), &size, &attributes, &error) != 0 ||
      (attributes & kFileAttributeDirectory) != 0) {
    return WhiteListChoice::kIgnored;
  }
  if (size == 0) {
    refusal = DialogRefusal{};
    refusal.text = std::u16string(ResStringText(kMsgEmptyFileChosen));
    refusal.control = kWhiteListChooseButton;
    refusal.restoreText = false;
    return WhiteListChoice::kRefused;
  }
  return WhiteListChoice::kTaken;
}

int WhiteListApply(Manager& manager, std::u16string_view shown, DialogRefusal& refusal) {
  const std::u16string file = PathFile(manager);
  const std::string path = StoredPath(shown);
  uint32_t error = 0;
  if (path.empty() || static_cast<unsigned char>(path[0]) <= 0x20) {
    const int result = SettingsFileDeleteResult(PathArg(file), &error);
    if (result != 0) {
      refusal = *FileWriteRefused(result, error, file, kWhiteListPathEdit);
      return 0;
    }
    manager.ui.SetCommandEnabled(IDM_APPLY_WHITE_LIST, false);
    return kDialogOk;
  }
  const int result = WhiteListPathWrite(PathArg(file), path, &error);
  if (result != 0) {
    refusal = *FileWriteRefused(result, error, file, kWhiteListPathEdit);
    return 0;
  }
  manager.ui.SetCommandEnabled(IDM_APPLY_WHITE_LIST, true);
  return kDialogOk;
}

}  // namespace kestrin
