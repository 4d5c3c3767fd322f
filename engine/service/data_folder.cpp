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
#include "common/service_control.h"
#include "common/win_format.h"
#include "engine/core/event_log.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "platform/codepage.h"
#include "platform/file.h"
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

// A failed step on a folder, in the engine's log and the system log, with its mend on a line of
// its own so that a long path leaves room for it.
void FolderTroubleReport(const std::u16string& text, const std::u16string& mend) {
  EventLogReportText(kEventError, kEventIdStartFailure, mend.empty() ? text : text + u"." + mend);
  EngineLogWrite(kLogFailure, u"0002", text, u"0018", u"Holdvane_Init");
  if (!mend.empty()) EngineLogWrite(kLogFailure, u"0002", mend, u"0018", u"Holdvane_Init");
}

}  // namespace

FolderTrouble FolderTroubleNow() {
  FolderTrouble trouble;
  trouble.error = platform::GetLastError();
  trouble.err = platform::GetLastErrno();
  if (platform::LastErrorIsRefusal()) trouble.refusal = platform::LastRefusalText();
  return trouble;
}

std::u16string FolderTroubleText(const FolderTrouble& trouble) {
  if (!trouble.refusal.empty()) return u"the link " + platform::Utf8ToUtf16(trouble.refusal);
  if (trouble.err <= 0) return FormatWindows(u"Windows error %d", trouble.error);
  std::u16string why = platform::Utf8ToUtf16(std::strerror(trouble.err));
  if (!why.empty() && why[0] < 0x80) why[0] = static_cast<char16_t>(std::tolower(why[0]));
  return why;
}

std::u16string FolderTroubleMend(const FolderTrouble& trouble, const std::u16string& dropInFolder,
                                 bool unmade) {
  if (trouble.err != EROFS) return {};
  return std::u16string(unmade ? u" Make it and let" : u" Let") +
         u" the engine's unit write there: systemctl edit " +
         platform::Utf8ToUtf16(kServiceName) + u", add [Service] ReadWritePaths=" + dropInFolder;
}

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

int DevsFolderPrepare(bool dataFolderNew, DevsFolderFound* found, uint32_t* errOut,
                      std::u16string* why) {
  *errOut = 0;
  why->clear();
  *found = DevsFolderFound::kPresent;
  if (IsFolder(Folders.devs)) return 0;
  *found = dataFolderNew ? DevsFolderFound::kNewDataFolder : DevsFolderFound::kMissing;
  int made = FolderCreate(PathArg(Folders.devs), kFolderCreateLevels, errOut);
  const FolderTrouble trouble = FolderTroubleNow();
  if (IsFolder(Folders.devs)) return 0;
  if (made == kLibSuccess) made = kLibFolderFailed;
  *why =
      trouble.err != 0 || !trouble.refusal.empty() ? FolderTroubleText(trouble) : u"not a folder";
  FolderTroubleReport(
      FormatWindows(u" %s cannot be made (%d, %d): ", Folders.devs, made, *errOut) + *why,
      FolderTroubleMend(trouble, Folders.project));
  return made;
}

bool FolderWritable(const std::u16string& folder, const std::u16string& dropInFolder,
                    const FolderTrouble& made, uint32_t* errOut, std::u16string* why) {
  why->clear();
  std::string utf8;
  std::u16string mend;
  if (!PathArg(folder).ToUtf8(utf8)) {
    *errOut = platform::kErrorInvalidName;
    *why = u"no usable path";
  } else if ((*errOut = platform::FolderWriteCheck(utf8)) == platform::kErrorSuccess) {
    return true;
  } else {
    const FolderTrouble trouble = FolderTroubleNow();
    const bool missing = trouble.error == platform::kErrorPathNotFound && trouble.refusal.empty();
    const FolderTrouble& cause = missing && made.error != platform::kErrorSuccess ? made : trouble;
    *why = (&cause == &made ? u"it could not be made: " : u"") + FolderTroubleText(cause);
    mend = FolderTroubleMend(cause, dropInFolder, &cause == &made);
  }
  FolderTroubleReport(FormatWindows(u" %s cannot be written (%d): ", folder, *errOut) + *why, mend);
  return false;
}

}  // namespace kestrin
