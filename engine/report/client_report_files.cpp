#include "engine/report/client_report_files.h"

#include <chrono>
#include <mutex>

#include "common/record_file.h"
#include "common/security.h"
#include "common/win_format.h"
#include "engine/core/log.h"
#include "engine/core/log_flood.h"
#include "engine/report/client_report_datagram.h"
#include "platform/codepage.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

using Clock = std::chrono::steady_clock;

// The new folders of the current hour. The hour starts with the first folder made after the last
// one ended.
class FolderBudget {
 public:
  bool Take() {
    std::lock_guard hold(lock_);
    const Clock::time_point now = Clock::now();
    if (made_ == 0 || now - hourStart_ >= std::chrono::hours(1)) {
      hourStart_ = now;
      made_ = 0;
    }
    if (made_ >= perHour_) return false;
    ++made_;
    return true;
  }
  // Gives back a folder that could not be made after all.
  void Return() {
    std::lock_guard hold(lock_);
    if (made_ > 0) --made_;
  }
  void Reset(uint32_t perHour) {
    std::lock_guard hold(lock_);
    perHour_ = perHour;
    made_ = 0;
  }
  uint32_t PerHour() {
    std::lock_guard hold(lock_);
    return perHour_;
  }

 private:
  std::mutex lock_;  // guards everything below
  Clock::time_point hourStart_{};
  uint32_t made_ = 0;
  uint32_t perHour_ = kClientFoldersPerHour;
};

FolderBudget folderBudget;

LogFloodGate FoldersRefusedLog(u"1003", u"0001", u"ClientReport",
                               u" Client folders not made: %d more since the last line");

// Whether a history file's contents are past `maxBytes`; if so, cuts its oldest part so that at
// most three quarters of the limit stay, beginning with a whole line (recordSize 0) or a whole
// record. So a file is rewritten once per quarter of the limit that it grows, not at every report.
RecordUpdate HistoryCut(std::string& contents, uint32_t maxBytes, size_t recordSize) {
  if (contents.size() <= maxBytes) return RecordUpdate::kKeep;
  size_t drop = contents.size() - maxBytes / 4 * 3;
  if (recordSize != 0) {
    drop = (drop + recordSize - 1) / recordSize * recordSize;
  } else {
    const size_t lineEnd = contents.find('\n', drop - 1);
    drop = lineEnd == std::string::npos ? contents.size() : lineEnd + 1;
  }
  contents.erase(0, std::min(drop, contents.size()));
  return RecordUpdate::kReplace;
}

void HistoryTrim(const std::u16string& path, uint32_t maxBytes, size_t recordSize, uint32_t size) {
  if (size <= maxBytes) return;
  // A file that somebody else made far larger than a report could is left as it is rather than
  // read whole.
  const uint32_t readable = maxBytes + maxBytes / 2 + kClientReportLargest;
  uint32_t error = 0;
  RecordFileUpdate(
      PathArg(path), readable,
      [&](std::string& contents) { return HistoryCut(contents, maxBytes, recordSize); }, &error);
}

}  // namespace

std::u16string ClientPathJoin(const std::u16string& folder, std::string_view name) {
  return folder + u"/" + platform::Cp932ToUtf16(name);
}

bool ClientFolderMake(const std::u16string& folder) {
  // A folder that stands (also behind a link that the shared-folder walk follows) is used; a name
  // that it refuses is not.
  std::string utf8;
  if (!PathArg(folder).ToUtf8(utf8)) return false;
  platform::UniqueFd standing;
  const uint32_t found = platform::SharedFolderOpen(utf8, standing);
  if (found == platform::kErrorSuccess) return true;
  if (found != platform::kErrorPathNotFound) return false;
  if (!folderBudget.Take()) {
    FoldersRefusedLog.Log(
        kLogWarning, FormatWindows(u" Client folder not made: %d new folders an hour at most (",
                                   static_cast<int>(folderBudget.PerHour())) +
                         folder + u")");
    return false;
  }
  uint32_t error = 0;
  const int result = FolderCreate(PathArg(folder), 0, &error);
  if (result == kLibSuccess) return true;
  folderBudget.Return();
  return result == kLibFolderExists && platform::SharedFolderOpen(utf8, standing) == 0;
}

void ClientFolderRefusalsFlush(bool now) { FoldersRefusedLog.Flush(now); }

void ClientFolderBudgetResetForTest(uint32_t perHour) {
  folderBudget.Reset(perHour);
  FoldersRefusedLog.SetIntervalForTest(kLogFloodInterval);
}

bool ClientFileReplace(const std::u16string& folder, std::string_view name,
                       std::string_view bytes) {
  uint32_t error = 0;
  const std::u16string path = ClientPathJoin(folder, name);
  return RecordFileReplace(PathArg(path), bytes.data(), static_cast<uint32_t>(bytes.size()), false,
                           &error) >= 0;
}

bool ClientFileAppend(const std::u16string& folder, std::string_view name, std::string_view bytes,
                      uint32_t maxBytes) {
  if (bytes.empty()) return true;
  uint32_t error = 0;
  const std::u16string path = ClientPathJoin(folder, name);
  if (RecordFileWrite(PathArg(path), static_cast<uint32_t>(bytes.size()) | kByteUnits,
                      kRecordAppendBytes, bytes.data(), &error) < 0) {
    return false;
  }
  uint32_t size = 0;
  if (FileQueryInfo(PathArg(path), &size, nullptr, &error) == kLibSuccess) {
    HistoryTrim(path, maxBytes, 0, size);
  }
  return true;
}

bool ClientRecordAppend(const std::u16string& folder, std::string_view name, const void* record,
                        size_t size, uint32_t maxRecords) {
  uint32_t error = 0;
  const std::u16string path = ClientPathJoin(folder, name);
  const int records =
      RecordFileWrite(PathArg(path), static_cast<uint32_t>(size), kRecordAppend, record, &error);
  if (records < 0) return false;
  HistoryTrim(path, static_cast<uint32_t>(maxRecords * size), size,
              static_cast<uint32_t>(static_cast<uint32_t>(records) * size));
  return true;
}

}  // namespace kestrin
