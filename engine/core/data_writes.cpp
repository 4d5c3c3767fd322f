#include "engine/core/data_writes.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>

#include "common/lib_error.h"
#include "common/win_format.h"
#include "engine/core/log.h"
#include "engine/core/log_flood.h"
#include "platform/codepage.h"
#include "platform/shared_path.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

std::atomic<uint32_t> failures{0};

constexpr char16_t kFunctionNumber[] = u"1118";
constexpr char16_t kFunctionName[] = u"DataWrite";

// Each stored list takes one line at once and then one a minute: a search writes it once (the
// search log twice), so its first failure in a search is always there; every other file shares
// the wider gate of the folders' other files. In the order of StoredFile.
struct GateSpec {
  StoredFile file;
  const char16_t* messageNumber;
  const char16_t* summary;
  uint32_t burst;
};
constexpr GateSpec kGates[] = {
    {StoredFile::kOther, u"0001",
     u" Stored data not written: %d more failed writes since the last line", kDataWriteLogBurst},
    {StoredFile::kDeviceList, u"0002",
     u" Device list not written: %d more failed writes since the last line", 1},
    {StoredFile::kAlertList, u"0003",
     u" Alert list not written: %d more failed writes since the last line", 1},
    {StoredFile::kSearchLog, u"0004",
     u" Search log not written: %d more failed writes since the last line", 1},
    {StoredFile::kReport, u"0005",
     u" Search report not written: %d more failed writes since the last line", 1},
};
constexpr bool GatesInOrder() {
  for (size_t i = 0; i < std::size(kGates); ++i) {
    if (static_cast<size_t>(kGates[i].file) != i) return false;
  }
  return true;
}
static_assert(GatesInOrder());

LogFloodGate GateMake(const GateSpec& spec) {
  return LogFloodGate(kFunctionNumber, spec.messageNumber, kFunctionName, spec.summary, spec.burst);
}

LogFloodGate& Gate(StoredFile file) {
  static LogFloodGate gates[] = {GateMake(kGates[0]), GateMake(kGates[1]), GateMake(kGates[2]),
                                 GateMake(kGates[3]), GateMake(kGates[4])};
  static_assert(std::size(gates) == std::size(kGates));
  return gates[static_cast<size_t>(file)];
}

// The words of a file-layer code, for a failure that left no errno of its own.
struct CodeWords {
  int code;
  const char16_t* words;
};
constexpr CodeWords kCodeWords[] = {
    {kLibBadArgument, u"a size, position or mode outside the file's range"},
    {kLibOpenPathLength, u"the path is empty or too long"},
    {kLibOpenInvalidName, u"the name is not valid"},
    {kLibOpenAccessDenied, u"access denied"},
    {kLibOpenFileExists, u"the file exists already"},
    {kLibOpenPathNotFound, u"a folder on its way is missing"},
    {kLibOpenFileNotFound, u"the file is missing"},
    {kLibOpenCreateFailed, u"the file could not be created"},
    {kLibOpenFailed, u"the file could not be opened"},
    {kLibOpenSharing, u"another writer held the file for three seconds"},
    {kLibInvalidParameter, u"access denied"},
    {kLibWriteFailed, u"the write failed"},
    {kLibDiskFull, u"the disk is full"},
    {kLibShortWrite, u"the write was cut short (the disk may be full)"},
    {kLibWriteBeyondEnd, u"the record lies beyond the end of the file"},
    {kLibSeekFailed, u"the position could not be set"},
    {kLibSizeFailed, u"the file's size could not be read"},
    {kLibInvalidHandle, u"the file was not open"},
    {kLibSetEndFailed, u"the file's end could not be set"},
    {kLibDeleteFailed, u"the file could not be deleted"},
    {kLibDeleteSharing, u"another program held the file"},
};

}  // namespace

std::u16string DataWriteFailureWhy(std::u16string_view path, int result, uint32_t error) {
  // The thread's last error speaks of this failure only when it is the error the write returned:
  // a step that fails without a system call (a record past the end) leaves an older one behind.
  const bool lastIsThis = error != 0 && platform::GetLastError() == error;
  // A name in a shared folder that is no plain file (a folder, a link, a FIFO put there): what it
  // is, where the system would have no words of its own. The refused name is said only when it is
  // not the file itself (a link on the way), so that a long path fits the line.
  if (lastIsThis && platform::LastErrorIsRefusal()) {
    std::u16string refusal = platform::Utf8ToUtf16(platform::LastRefusalText());
    const std::u16string own = std::u16string(path) + u": ";
    if (refusal.starts_with(own)) refusal.erase(0, own.size());
    return u"refused, " + refusal;
  }
  const CodeWords* own = nullptr;
  for (const CodeWords& words : kCodeWords) {
    if (words.code == result) own = &words;
  }
  // Another writer's lock says more than the errno of the last try ("Resource temporarily
  // unavailable").
  const bool heldByAnother = result == kLibOpenSharing || result == kLibDeleteSharing;
  const int err = platform::GetLastErrno();
  if (lastIsThis && err > 0 && !heldByAnother) return platform::Utf8ToUtf16(std::strerror(err));
  if (own != nullptr) return own->words;
  return FormatWindows(u"error %d of the file layer", result);
}

bool DataWriteChecked(int result, uint32_t error, std::u16string_view path, StoredFile file) {
  if (result >= 0) return true;
  failures.fetch_add(1, std::memory_order_relaxed);
  const std::u16string text = FormatWindows(u" %s not written (%d, %d): ", std::u16string(path),
                                            result, static_cast<int>(error)) +
                              DataWriteFailureWhy(path, result, error);
  Gate(file).Log(kLogWarning, text);
  return false;
}

uint32_t DataWriteFailures() { return failures.load(std::memory_order_relaxed); }

void DataWriteLogFlush() {
  for (const GateSpec& spec : kGates) Gate(spec.file).Flush(/*now=*/true);
}

void DataWriteLogResetForTest() {
  for (const GateSpec& spec : kGates) Gate(spec.file).SetIntervalForTest(kLogFloodInterval);
}

}  // namespace kestrin
