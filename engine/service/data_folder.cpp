#include "engine/service/data_folder.h"

#include <dirent.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "common/lib_error.h"
#include "common/path_arg.h"
#include "common/security.h"
#include "common/win_format.h"
#include "engine/core/event_log.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "platform/codepage.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// Whether `path` is a folder of its own: a link in its place counts as missing, and is then met
// (and refused) when the folder is made, instead of the engine running on a folder elsewhere.
bool IsFolder(const std::u16string& path) {
  std::string utf8;
  platform::UniqueFd fd;
  return PathArg(path).ToUtf8(utf8) &&
         platform::SharedFolderOpenNoLink(utf8, fd) == platform::kErrorSuccess;
}

}  // namespace

bool DataFolderIsNew() {
  std::string utf8;
  if (!PathArg(Folders.project).ToUtf8(utf8)) return false;
  platform::UniqueFd at;
  const uint32_t error = platform::SharedFolderOpen(utf8, at);
  if (error == platform::kErrorPathNotFound) return !platform::LastErrorIsRefusal();
  if (error != platform::kErrorSuccess) return false;
  platform::UniqueFd listing = platform::SharedFolderForListing(at.Get());
  DIR* folder = listing ? ::fdopendir(listing.Release()) : nullptr;
  if (folder == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(folder);
  return empty;
}

int DevsFolderPrepare(bool dataFolderNew, DevsFolderFound* found, uint32_t* errOut) {
  *errOut = 0;
  *found = DevsFolderFound::kPresent;
  if (IsFolder(Folders.devs)) return 0;
  *found = dataFolderNew ? DevsFolderFound::kNewDataFolder : DevsFolderFound::kMissing;
  int made = FolderCreate(PathArg(Folders.devs), kFolderCreateLevels, errOut);
  const int err = platform::GetLastErrno();
  if (IsFolder(Folders.devs)) return 0;
  if (made == kLibSuccess) made = kLibFolderFailed;
  std::u16string why = err != 0 ? platform::Utf8ToUtf16(std::strerror(err)) : u"not a folder";
  if (!why.empty() && why[0] < 0x80) why[0] = static_cast<char16_t>(std::tolower(why[0]));
  if (err == EROFS) {
    why +=
        u": add a ReadWritePaths= drop-in for the data folder to the engine's unit (systemctl "
        u"edit Velkarno-HoldvaneEngine)";
  }
  const std::u16string text =
      FormatWindows(u" %s cannot be made (%d, %d): ", Folders.devs, made, *errOut) + why;
  EventLogReportText(kEventError, kEventIdStartFailure, text);
  EngineLogWrite(kLogFailure, u"0002", text, u"0018", u"Holdvane_Init");
  return made;
}

}  // namespace kestrin
