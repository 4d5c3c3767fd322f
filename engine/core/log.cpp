#include "engine/core/log.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/record_file.h"
#include "common/registry.h"
#include "common/sjis_text.h"
#include "common/stamp.h"
#include "common/win_format.h"
#include "engine/core/folders.h"
#include "engine/core/log_flood.h"
#include "platform/codepage.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// The log lock: serialises this process's writes and guards logFolder. It is the innermost
// engine lock: any thread may log while it holds another.
std::mutex logLock;
std::u16string logFolder;
// Set while this thread writes a line, so a refusal of the log file does not log itself.
thread_local bool writingLine = false;

// Lines posted while the log was busy, oldest first, and how many did not fit. `postedLock` is
// held only to move lines in or out, never across file access, so posting never waits on I/O.
std::mutex postedLock;
std::vector<EngineLogRecord> posted;
size_t postedLost = 0;

constexpr int kWriteRetry = 3;  // about 3 s of retries while another writer holds the file
constexpr int kPostRetry = -1;  // one try

// Copies the Shift_JIS form of `text` into a field of `width` bytes, leaving room for the
// terminator and never splitting a double-byte character.
void FieldCopy(char* field, size_t width, std::u16string_view text) {
  const std::string bytes = platform::Utf16ToCp932(text);
  const size_t length = SjisTruncate(bytes, width - 1);
  std::memcpy(field, bytes.data(), length);
  field[length] = '\0';
}

// Four characters without terminator, right-aligned with '0' when shorter.
void NumberCopy(char* field, std::u16string_view number) {
  const std::string bytes = platform::Utf16ToCp932(number.substr(0, 4));
  const size_t length = std::min<size_t>(bytes.size(), 4);
  std::memset(field, '0', 4);
  std::memcpy(field + 4 - length, bytes.data(), length);
}

void HeaderRecordFill(char (&record)[kEngineLogLineBytes], uint32_t nextIndex) {
  std::memset(record, ' ', sizeof record);
  const EngineLogHeader header{kEngineLogCapacity, nextIndex, 0};
  std::memcpy(record, &header, sizeof header);
  record[318] = '\r';
  record[319] = '\n';
}

// Writes `line` into the open, locked log file and advances the header.
void LineAppend(int fd, const EngineLogRecord& line) {
  uint32_t error = 0;
  uint32_t size = 0;
  if (FileGetSize(fd, &size, &error) != kLibSuccess) return;

  uint32_t next = 0;
  EngineLogHeader header{};
  uint32_t done = 0;
  const bool haveHeader = size >= kEngineLogLineBytes && FileSeek(fd, 0, 0, &error) == 0 &&
                          FileReadExact(fd, &header, sizeof header, &done, &error) == 0;
  if (haveHeader) {
    // The capacity is ours, never the file's; an index beyond it restarts the ring.
    next = header.nextIndex <= kEngineLogCapacity ? header.nextIndex : 0;
  } else {
    // No file yet, or one too short to hold its header record: start it afresh.
    char record[kEngineLogLineBytes];
    HeaderRecordFill(record, 0);
    if (FileSetEnd(fd, 0, 1, &size, &error) != 0 || FileSeek(fd, 0, 0, &error) != 0 ||
        FileWriteExact(fd, record, sizeof record, &done, &error) != 0) {
      return;
    }
    size = kEngineLogLineBytes;
  }
  if (next + 1 > kEngineLogCapacity) next = 0;
  // A file cut short since its header was written: go on after its last whole line rather than
  // leave a hole of NUL bytes.
  if ((next + 1) * kEngineLogLineBytes > size) next = size / kEngineLogLineBytes - 1;

  if (FileSeek(fd, int64_t{next + 1} * kEngineLogLineBytes, 0, &error) != 0 ||
      FileWriteExact(fd, &line, sizeof line, &done, &error) != 0) {
    return;
  }
  header = EngineLogHeader{kEngineLogCapacity, next + 1, 0};
  if (FileSeek(fd, 0, 0, &error) == 0) FileWriteExact(fd, &header, sizeof header, &done, &error);
}

EngineLogRecord LineMake(char16_t level, std::u16string_view functionNumber,
                         std::u16string_view text, std::u16string_view messageNumber,
                         std::u16string_view functionName) {
  EngineLogRecord line;
  std::memset(&line, ' ', sizeof line);
  StampRecordA now{};
  StampNowA(&now);
  std::memcpy(line.time, now.text, sizeof line.time);
  NumberCopy(line.functionNumber, functionNumber);
  NumberCopy(line.messageNumber, messageNumber);
  line.level = level < 0x80 ? static_cast<char>(level) : '?';
  std::memcpy(line.program, kEngineProgramName, sizeof kEngineProgramName);
  FieldCopy(line.functionName, sizeof line.functionName, functionName);
  FieldCopy(line.text, sizeof line.text, text);
  line.lineEnd[0] = '\r';
  line.lineEnd[1] = '\n';
  return line;
}

// Opens the log file (with `retry` as the retrying open takes it) and writes the posted lines,
// then `line` when given. logLock is held. Returns false, writing nothing, when the file could not
// be opened: the posted lines then stay for the next writer, and *openError (when given) receives
// the open's Windows error.
bool LinesWriteLocked(const EngineLogRecord* line, int retry, uint32_t* openError = nullptr) {
  writingLine = true;
  struct Done {
    ~Done() { writingLine = false; }
  } done;
  if (logFolder.empty()) logFolder = RegistryFolderRead(kValueApplicationLog);
  if (logFolder.empty()) return true;  // no log: nothing will ever be written
  const std::u16string path = logFolder + u"/" + kEngineLogFileName;
  UniqueFd fd;
  uint32_t error = 0;
  const int opened =
      FileOpenRetry(PathArg(path), fd, platform::kGenericRead | platform::kGenericWrite,
                    platform::kFileShareRead, platform::kOpenAlways, &error, true, retry);
  if (opened < 0) {
    if (openError != nullptr) *openError = error;
    return false;
  }

  std::vector<EngineLogRecord> waiting;
  size_t lost = 0;
  {
    std::lock_guard guard(postedLock);
    waiting.swap(posted);
    std::swap(lost, postedLost);
  }
  for (const EngineLogRecord& earlier : waiting) LineAppend(fd.Get(), earlier);
  if (lost > 0) {
    LineAppend(fd.Get(), LineMake(kLogWarning, u"0000",
                                  FormatWindows(u" %d log lines lost while the log was busy",
                                                static_cast<uint32_t>(lost)),
                                  u"0000", u"EngineLogPost"));
  }
  if (line != nullptr) LineAppend(fd.Get(), *line);
  return true;
}

// Keeps a line that could not be written yet for the next writer; beyond the capacity it is
// only counted.
void LineKeep(const EngineLogRecord& line) {
  std::lock_guard guard(postedLock);
  if (posted.size() < kEngineLogPostedCapacity) {
    posted.push_back(line);
  } else {
    ++postedLost;
  }
}

}  // namespace

void EngineLogWrite(char16_t level, std::u16string_view functionNumber, std::u16string_view text,
                    std::u16string_view messageNumber, std::u16string_view functionName) {
  // A line that a request causes shares the request's limit (before the log lock: the gate may
  // write its summary first).
  if (!LogFloodAdmits(level)) return;
  const EngineLogRecord line = LineMake(level, functionNumber, text, messageNumber, functionName);
  std::lock_guard lock(logLock);
  uint32_t openError = 0;
  if (LinesWriteLocked(&line, kWriteRetry, &openError)) return;
  // The folder is not there yet: at a first start it is made only after the first lines (the
  // start line with the version among them). The line waits with the posted ones and goes out
  // first once the file opens. A file that is refused (a link, a FIFO) loses its line.
  if (openError == platform::kErrorPathNotFound) LineKeep(line);
}

void EngineLogPost(char16_t level, std::u16string_view functionNumber, std::u16string_view text,
                   std::u16string_view messageNumber, std::u16string_view functionName) {
  if (!LogFloodAdmits(level)) return;
  const EngineLogRecord line = LineMake(level, functionNumber, text, messageNumber, functionName);
  std::unique_lock lock(logLock, std::try_to_lock);
  if (lock.owns_lock() && LinesWriteLocked(&line, kPostRetry)) return;
  LineKeep(line);
}

void EngineLogFlush() {
  {
    std::lock_guard guard(postedLock);
    if (posted.empty() && postedLost == 0) return;
  }
  std::lock_guard lock(logLock);
  LinesWriteLocked(nullptr, kWriteRetry);
}

void EngineLogRefusal(std::string_view path, std::string_view reason) {
  if (writingLine) return;
  // An empty path carries a count of refusals left out, told whole in `reason`.
  const std::string text = path.empty()
                               ? "Refused " + std::string(reason)
                               : "Refused " + std::string(path) + ": it is " + std::string(reason);
  EngineLogWrite(kLogWarning, u"0000", platform::Utf8ToUtf16(text), u"0000", u"FileOpen");
}

void EngineLogForgetFolder() {
  std::lock_guard lock(logLock);
  logFolder.clear();
  std::lock_guard guard(postedLock);
  posted.clear();
  postedLost = 0;
}

}  // namespace kestrin
