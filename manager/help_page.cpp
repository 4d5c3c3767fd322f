#include "manager/help_page.h"

#include "common/file_query.h"
#include "common/settings_files.h"
#include "manager/manager.h"

namespace kestrin {

void HelpPageOpen(Manager& manager, const char* page) {
  const std::u16string path = SettingsFilePath(PathArg(manager.folders.help), page);
  uint32_t size = 0;
  uint32_t attributes = 0;
  uint32_t error = 0;
  if (FileQueryInfo(PathArg(path), &size, &attributes, &error) != 0) return;
  if ((attributes & kFileAttributeDirectory) != 0) return;
  manager.ui.OpenDocument(path);
}

}  // namespace kestrin
