#include "engine/report/client_history_cut.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "common/path_arg.h"
#include "engine/report/client_report_files.h"
#include "engine/report/smart_folder_walk.h"
#include "engine/report/smart_history.h"
#include "platform/codepage.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// The names in the folder `folderFd` of the kind `wanted` (S_IFDIR or S_IFREG), links left out.
std::vector<std::string> NamesIn(int folderFd, mode_t wanted) {
  std::vector<std::string> names;
  for (SmartFolderEntry& entry : SmartFolderEntries(folderFd)) {
    if ((entry.st.st_mode & S_IFMT) == wanted) names.push_back(std::move(entry.name));
  }
  return names;
}

bool IsAttributeFile(std::string_view name) {
  return name.size() == sizeof kSmartAttributePrefix - 1 + 2 + sizeof kSmartAttributeSuffix - 1 &&
         name.starts_with(kSmartAttributePrefix) && name.ends_with(kSmartAttributeSuffix);
}

// Cuts the histories of one drive folder; true when any was cut.
bool DriveHistoriesCut(int hostFd, const std::string& drive, const std::u16string& driveFolder) {
  const platform::UniqueFd driveFd(
      ::openat(hostFd, drive.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!driveFd) return false;
  bool cut = false;
  for (const std::string& name : NamesIn(driveFd.Get(), S_IFREG)) {
    if (IsAttributeFile(name) || name == kSmartTemperatureFile) {
      cut |= ClientHistoryKeepNewest(driveFolder, name, kSmartLineHistoryMaxBytes, 0);
    } else if (name == kSmartDataHistoryFile) {
      cut |= ClientHistoryKeepNewest(driveFolder, name,
                                     kSmartRecordHistoryMax * sizeof(SmartDataRecord),
                                     sizeof(SmartDataRecord));
    } else if (name == kSmartUsageHistoryFile) {
      cut |= ClientHistoryKeepNewest(driveFolder, name,
                                     kSmartRecordHistoryMax * sizeof(SmartUsageRecord),
                                     sizeof(SmartUsageRecord));
    }
  }
  return cut;
}

}  // namespace

bool ClientHistoriesCut(const std::u16string& smartFolder, std::string_view host) {
  std::string smartUtf8;
  if (!PathArg(smartFolder).ToUtf8(smartUtf8)) return false;
  platform::UniqueFd smartFd;
  if (platform::SharedFolderOpen(smartUtf8, smartFd) != platform::kErrorSuccess) return false;
  const std::string hostName(host);
  const platform::UniqueFd hostFd(
      ::openat(smartFd.Get(), hostName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!hostFd) return false;
  const std::u16string hostFolder = smartFolder + u"/" + platform::Utf8ToUtf16(hostName);
  // The host's status lines: as many as a report may add, so its latest report's lines stay.
  bool cut = ClientHistoryKeepNewest(hostFolder, kSmartStatusHistoryFile,
                                     kSmartStatusHistoryMaxBytes, 0, kClientReportSectionsMax);
  for (const std::string& drive : NamesIn(hostFd.Get(), S_IFDIR)) {
    cut |= DriveHistoriesCut(hostFd.Get(), drive, hostFolder + u"/" + platform::Utf8ToUtf16(drive));
  }
  return cut;
}

}  // namespace kestrin
