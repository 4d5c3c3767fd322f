#include "engine/report/client_report_files.h"

#include <array>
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

// The new folders of the current hour, for each kind of sender: of the whole kind and of each
// sender address, or of each known client from home. The hour starts with the first folder made
// after the last one ended.
class FolderBudget {
 public:
  enum class Taken { kYes, kHourSpent, kSenderSpent, kClientSpent };

  Taken Take(const ClientStoreTerms& terms) {
    std::lock_guard hold(lock_);
    const Clock::time_point now = Clock::now();
    if (now - hourStart_ >= std::chrono::hours(1)) {
      hourStart_ = now;
      kinds_ = {};
    }
    Kind& kind = kinds_[static_cast<size_t>(terms.origin.trust)];
    // A known client from home spends its own folders alone. It is in the map only once it made a
    // folder, and only stored devices report from home, so the map holds at most those.
    if (terms.origin.trust == ClientTrust::kHome) {
      uint32_t& byClient = kind.byClient[terms.host];
      if (byClient >= perKnown_) return Taken::kClientSpent;
      ++byClient;
      ++kind.made;
      return Taken::kYes;
    }
    if (kind.made >= perHour_) return Taken::kHourSpent;
    // A sender is in its map only once it made a folder, so a map holds at most perHour_ of them.
    uint32_t& bySender = kind.bySender[terms.origin.address];
    if (bySender >= perSender_) return Taken::kSenderSpent;
    ++bySender;
    ++kind.made;
    return Taken::kYes;
  }
  // Gives back a folder that could not be made after all.
  void Return(const ClientStoreTerms& terms) {
    std::lock_guard hold(lock_);
    Kind& kind = kinds_[static_cast<size_t>(terms.origin.trust)];
    if (kind.made > 0) --kind.made;
    if (terms.origin.trust == ClientTrust::kHome) {
      const auto found = kind.byClient.find(terms.host);
      if (found != kind.byClient.end() && found->second > 0) --found->second;
    } else {
      const auto found = kind.bySender.find(terms.origin.address);
      if (found != kind.bySender.end() && found->second > 0) --found->second;
    }
  }
  void Reset(uint32_t perHour, uint32_t perSender, uint32_t perKnown) {
    std::lock_guard hold(lock_);
    perHour_ = perHour;
    perSender_ = perSender;
    perKnown_ = perKnown;
    hourStart_ = Clock::now();
    kinds_ = {};
  }
  uint32_t Limit(Taken taken) {
    std::lock_guard hold(lock_);
    switch (taken) {
      case Taken::kHourSpent:
        return perHour_;
      case Taken::kSenderSpent:
        return perSender_;
      default:
        return perKnown_;
    }
  }

 private:
  struct Kind {
    uint32_t made = 0;
    std::map<uint32_t, uint32_t> bySender;
    std::map<std::string, uint32_t> byClient;
  };
  std::mutex lock_;  // guards everything below
  Clock::time_point hourStart_{};
  std::array<Kind, kClientTrustKinds> kinds_;
  uint32_t perHour_ = kClientFoldersPerHour;
  uint32_t perSender_ = kClientFoldersPerSenderHour;
  uint32_t perKnown_ = kClientFoldersPerKnownClientHour;
};

FolderBudget folderBudget;

// A sender's IPv4 address (host order) as dotted text.
std::u16string SenderText(uint32_t sender) {
  return FormatWindows(u"%u.%u.%u.%u", sender >> 24, (sender >> 16) & 0xFF, (sender >> 8) & 0xFF,
                       sender & 0xFF);
}

// How a refusal names the kind whose hour's folders are spent.
std::u16string KindText(ClientTrust trust) {
  return trust == ClientTrust::kClaimed ? u" for stored devices' MACs from elsewhere" : u"";
}

LogFloodGate RefusalsLog(u"1003", u"0001", u"ClientReport",
                         u" Client reports not stored whole: %d more since the last line");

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

// The most of a history file that is read to cut it: a file that somebody else made far larger
// than a report could is left as it is rather than read whole.
uint32_t HistoryReadable(uint32_t maxBytes) {
  return maxBytes + maxBytes / 2 + kClientReportLargest;
}

// Cuts a history's contents to its newest `entries` lines (recordSize 0) or whole records; kKeep
// when it holds no more than that.
RecordUpdate HistoryNewest(std::string& contents, size_t recordSize, size_t entries) {
  size_t start = 0;
  if (recordSize != 0) {
    const size_t whole = contents.size() / recordSize;
    if (whole <= entries) return RecordUpdate::kKeep;
    start = (whole - entries) * recordSize;
    contents.resize(whole * recordSize);
  } else {
    // From the end of the last line back over `entries` line ends.
    size_t lineEnd = contents.ends_with('\n') ? contents.size() - 1 : contents.size();
    for (size_t lines = 0; lines < entries; ++lines) {
      lineEnd = lineEnd == 0 ? std::string::npos : contents.rfind('\n', lineEnd - 1);
      if (lineEnd == std::string::npos) return RecordUpdate::kKeep;
    }
    start = lineEnd + 1;
  }
  contents.erase(0, start);
  return RecordUpdate::kReplace;
}

void HistoryTrim(const std::u16string& path, uint32_t maxBytes, size_t recordSize, uint32_t size) {
  if (size <= maxBytes) return;
  const uint32_t readable = HistoryReadable(maxBytes);
  uint32_t error = 0;
  RecordFileUpdate(
      PathArg(path), readable,
      [&](std::string& contents) { return HistoryCut(contents, maxBytes, recordSize); }, &error);
}

}  // namespace

std::u16string ClientPathJoin(const std::u16string& folder, std::string_view name) {
  return folder + u"/" + platform::Cp932ToUtf16(name);
}

bool ClientFolderMake(const std::u16string& folder, const ClientStoreTerms& terms) {
  // A folder that stands (also behind a link that the shared-folder walk follows) is used; a name
  // that it refuses is not.
  std::string utf8;
  if (!PathArg(folder).ToUtf8(utf8)) return false;
  platform::UniqueFd standing;
  const uint32_t found = platform::SharedFolderOpen(utf8, standing);
  if (found == platform::kErrorSuccess) return true;
  if (found != platform::kErrorPathNotFound || terms.atLimit) return false;
  const FolderBudget::Taken taken = folderBudget.Take(terms);
  if (taken != FolderBudget::Taken::kYes) {
    const int limit = static_cast<int>(folderBudget.Limit(taken));
    std::u16string text;
    switch (taken) {
      case FolderBudget::Taken::kHourSpent:
        text = FormatWindows(u" Client folder not made: %d new folders an hour at most%s (", limit,
                             KindText(terms.origin.trust));
        break;
      case FolderBudget::Taken::kSenderSpent:
        text = FormatWindows(u" Client folder not made: %d new folders an hour at most from %s (",
                             limit, SenderText(terms.origin.address));
        break;
      default:
        text = FormatWindows(
            u" Client folder not made: %d new folders an hour at most for a "
            u"known client (",
            limit);
        break;
    }
    RefusalsLog.Log(kLogWarning, text + folder + u")");
    return false;
  }
  uint32_t error = 0;
  const int result = FolderCreate(PathArg(folder), 0, &error);
  if (result == kLibSuccess) return true;
  folderBudget.Return(terms);
  return result == kLibFolderExists && platform::SharedFolderOpen(utf8, standing) == 0;
}

void ClientStoreRefusalLog(std::u16string_view text) { RefusalsLog.Log(kLogWarning, text); }

void ClientFolderRefusalsFlush(bool now) { RefusalsLog.Flush(now); }

void ClientFolderBudgetResetForTest(uint32_t perHour, uint32_t perSender, uint32_t perKnown) {
  folderBudget.Reset(perHour, perSender, perKnown);
  RefusalsLog.SetIntervalForTest(kLogFloodInterval);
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

bool ClientHistoryKeepNewest(const std::u16string& folder, std::string_view name, uint32_t maxBytes,
                             size_t recordSize, size_t entries) {
  uint32_t error = 0;
  bool cut = false;
  RecordFileUpdate(
      PathArg(ClientPathJoin(folder, name)), HistoryReadable(maxBytes),
      [&](std::string& contents) {
        const RecordUpdate update = HistoryNewest(contents, recordSize, entries);
        cut = update == RecordUpdate::kReplace;
        return update;
      },
      &error);
  return cut;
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
