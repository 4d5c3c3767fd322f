#pragma once
// The engine's ring log: Holdvane.log in the ApplicationLog folder, a header record and at most
// 10,000 lines of 320 bytes. The header says which line comes next, so a reader finds the newest
// line without scanning; after the last line the ring starts again at the first.
//
// File layout: bytes 0..11 the header {u32 capacity 10,000, u32 index of the next line, u32 0},
// the rest of the first 320 bytes spaces and CR LF; line i (from 0) at offset (i + 1) x 320.
// Texts are Shift_JIS. Every thread of the engine, and a second engine process that is about to
// end, may write at the same time: a write holds the file's writer lock for its whole
// read-modify-write, so no line is lost or torn.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

inline constexpr char16_t kEngineLogFileName[] = u"Holdvane.log";
inline constexpr uint32_t kEngineLogCapacity = 10000;
inline constexpr uint32_t kEngineLogLineBytes = 320;
inline constexpr char kEngineProgramName[] = "Holdvane";

// Level letters.
inline constexpr char16_t kLogStatus = u'S';
inline constexpr char16_t kLogFailure = u'C';
inline constexpr char16_t kLogWarning = u'W';
inline constexpr char16_t kLogHubDiscovery = u'A';
inline constexpr char16_t kLogSnmp = u'N';

#pragma pack(push, 1)
struct EngineLogHeader {
  uint32_t capacity;   // written as kEngineLogCapacity; never trusted when read
  uint32_t nextIndex;  // 0..kEngineLogCapacity; anything else starts the ring again at 0
  uint32_t reserved;
};

// One line; every byte that no field fills is a space.
struct EngineLogRecord {
  char time[14];           // YYYYMMDDhhmmss, local time
  char functionNumber[4];  // four digits, fixed per function
  char messageNumber[4];   // four digits, per message within the function
  char level;              // kLog* letter
  char space;
  char program[16];       // "Holdvane", NUL-terminated
  char functionName[16];  // NUL-terminated within the field
  char text[256];         // NUL-terminated within the field
  char padding[6];
  char lineEnd[2];  // CR LF
};
#pragma pack(pop)
static_assert(sizeof(EngineLogHeader) == 12);
static_assert(sizeof(EngineLogRecord) == kEngineLogLineBytes);
static_assert(offsetof(EngineLogRecord, functionNumber) == 14);
static_assert(offsetof(EngineLogRecord, messageNumber) == 18);
static_assert(offsetof(EngineLogRecord, level) == 22);
static_assert(offsetof(EngineLogRecord, program) == 24);
static_assert(offsetof(EngineLogRecord, functionName) == 40);
static_assert(offsetof(EngineLogRecord, text) == 56);
static_assert(offsetof(EngineLogRecord, padding) == 312);
static_assert(offsetof(EngineLogRecord, lineEnd) == 318);

// Writes one line. The ApplicationLog folder is read from the configuration on first use; while
// none is configured nothing is written. A line whose folder does not exist yet (at a first start
// the folder is made after the first lines) waits like a posted one and is written first by the
// next writer that opens the file; when the file cannot be written otherwise the line is lost. A
// line written while a LogFloodScope is alive on the thread (engine/core/log_flood.h) counts
// against its gate, and is only counted once the gate's limit is reached. The caller is never
// told. Waits for the log lock and, while another writer holds the file, retries for up to about
// 3 s. Never logs a secret: callers pass no community, password or key in `text`.
void EngineLogWrite(char16_t level, std::u16string_view functionNumber, std::u16string_view text,
                    std::u16string_view messageNumber, std::u16string_view functionName);

// The same line for a thread that must never wait (the SNMP reactor's callbacks): written at once
// when the log lock and the file are free, else kept, stamped with the time of the call, until
// the next write or flush. At most kEngineLogPostedCapacity lines wait; beyond them a line is
// counted and the count is written in their place.
void EngineLogPost(char16_t level, std::u16string_view functionNumber, std::u16string_view text,
                   std::u16string_view messageNumber, std::u16string_view functionName);
inline constexpr size_t kEngineLogPostedCapacity = 256;

// Writes the lines that wait, if any (waiting for the file as EngineLogWrite does). The command
// loop calls it on its clock, so that a posted line never waits long for another writer.
void EngineLogFlush();

// Writes a name that the file layer refused, with the reason, as a warning line (the refusal sink
// of platform/shared_path.h). A refusal met while a line is being written (the log file itself)
// goes to the system log only.
void EngineLogRefusal(std::string_view path, std::string_view reason);

// Tests only: forget the ApplicationLog folder, so the next write reads the configuration again,
// and drop the lines that wait.
void EngineLogForgetFolder();

}  // namespace kestrin
