#include "engine/report/client_report_files.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>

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

// The new folders of the current hour, of all senders and of each one. The hour starts with the
// first folder made after the last one ended.
class FolderBudget {
 public:
  enum class Taken { kYes, kHourSpent, kSenderSpent };

  Taken Take(uint32_t sender) {
    std::lock_guard hold(lock_);
    const Clock::time_point now = Clock::now();
    if (made_ == 0 || now - hourStart_ >= std::chrono::hours(1)) {
      hourStart_ = now;
      made_ = 0;
      madeBySender_.clear();
    }
    if (made_ >= perHour_) return Taken::kHourSpent;
    // A sender is in the map only once it made a folder, so it holds at most perHour_ senders.
    uint32_t& bySender = madeBySender_[sender];
    if (bySender >= perSender_) return Taken::kSenderSpent;
    ++bySender;
    ++made_;
    return Taken::kYes;
  }
  // Gives back a folder that could not be made after all.
  void Return(uint32_t sender) {
    std::lock_guard hold(lock_);
    if (made_ > 0) --made_;
    const auto found = madeBySender_.find(sender);
    if (found != madeBySender_.end() && found->second > 0) --found->second;
  }
  void Reset(uint32_t perHour, uint32_t perSender) {
    std::lock_guard hold(lock_);
    perHour_ = perHour;
    perSender_ = perSender;
    made_ = 0;
    madeBySender_.clear();
  }
  uint32_t PerHour() {
    std::lock_guard hold(lock_);
    return perHour_;
  }
  uint32_t PerSender() {
    std::lock_guard hold(lock_);
    return perSender_;
  }

 private:
  std::mutex lock_;  // guards everything below
  Clock::time_point hourStart_{};
  uint32_t made_ = 0;
  std::map<uint32_t, uint32_t> madeBySender_;
  uint32_t perHour_ = kClientFoldersPerHour;
  uint32_t perSender_ = kClientFoldersPerSenderHour;
};

FolderBudget folderBudget;

// A sender's IPv4 address (host order) as dotted text.
std::u16string SenderText(uint32_t sender) {
  return FormatWindows(u"%u.%u.%u.%u", sender >> 24, (sender >> 16) & 0xFF, (sender >> 8) & 0xFF,
                       sender & 0xFF);
}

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

bool ClientFolderMake(const std::u16string& folder, uint32_t sender) {
  // A folder that stands (also behind a link that the shared-folder walk follows) is used; a name
  // that it refuses is not.
  std::string utf8;
  if (!PathArg(folder).ToUtf8(utf8)) return false;
  platform::UniqueFd standing;
  const uint32_t found = platform::SharedFolderOpen(utf8, standing);
  if (found == platform::kErrorSuccess) return true;
  if (found != platform::kErrorPathNotFound) return false;
  switch (folderBudget.Take(sender)) {
    case FolderBudget::Taken::kYes:
      break;
    case FolderBudget::Taken::kHourSpent:
      FoldersRefusedLog.Log(
          kLogWarning, FormatWindows(u" Client folder not made: %d new folders an hour at most (",
                                     static_cast<int>(folderBudget.PerHour())) +
                           folder + u")");
      return false;
    case FolderBudget::Taken::kSenderSpent:
      FoldersRefusedLog.Log(
          kLogWarning,
          FormatWindows(u" Client folder not made: %d new folders an hour at most from %s (",
                        static_cast<int>(folderBudget.PerSender()), SenderText(sender)) +
              folder + u")");
      return false;
  }
  uint32_t error = 0;
  const int result = FolderCreate(PathArg(folder), 0, &error);
  if (result == kLibSuccess) return true;
  folderBudget.Return(sender);
  return result == kLibFolderExists && platform::SharedFolderOpen(utf8, standing) == 0;
}

void ClientFolderRefusalsFlush(bool now) { FoldersRefusedLog.Flush(now); }

void ClientFolderBudgetResetForTest(uint32_t perHour, uint32_t perSender) {
  folderBudget.Reset(perHour, perSender);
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
