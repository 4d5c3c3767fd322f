#include "manager/help_page.h"

#include "common/file_query.h"
#include "common/res_string.h"
#include "common/settings_files.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "platform/codepage.h"

namespace kestrin {

void HelpPageOpen(Manager& manager, const char* page) {
  const std::u16string path = SettingsFilePath(PathArg(manager.folders.help), page);
  uint32_t size = 0;
  uint32_t attributes = 0;
  uint32_t error = 0;
  if (FileQueryInfo(PathArg(path), &size, &attributes, &error) != 0 ||
      (attributes & kFileAttributeDirectory) != 0) {
    const std::u16string name = platform::Utf8ToUtf16(page);
    char16_t text[kResStringMaxChars];
    FormatResString(text, kResStringMaxChars, kMsgHelpPageMissing, name.c_str(),
                    manager.folders.help.c_str());
    manager.ui.MessageBox(MessageKind::kWarning, text);
    return;
  }
  manager.ui.OpenDocument(path);
}

}  // namespace kestrin
