#pragma once
// dunsk's trace: one line per mail, in the ApplicationLog folder (the argument file's folder when
// the configuration names none), in the file that the argument file's "-FL" option names with
// "$day$" replaced by the date as YYYYMMDD. UTF-8 text, LF line ends:
//
//   2024/05/01 09:00:02 OK m1-00000001-3.ini server=mail.example.jp:587 tls=starttls auth=plain
//     from=watch@example.jp to=1 cc=0 bcc=1 files=0 subject="新規アラートデバイスの検知通知"
//   ... NG ... reason="SMTP: Login denied (...), reply 535"
//
// (one line each). No password, no part of an AUTH exchange and no message text but the subject
// ever goes there.

#include <ctime>
#include <string>
#include <string_view>

namespace kestrin::dunsk {

inline constexpr char kDefaultTraceName[] = "Tran_Trace$day$.log";

// The trace file's name for the day of `when`: "$day$" replaced by YYYYMMDD. A name that is not
// a plain file name (empty, with a "/", "." or "..") gives the default name's form.
std::string TraceFileName(std::string_view wanted, std::time_t when);

struct TraceEntry {
  std::time_t when = 0;
  bool sent = false;
  std::string argumentFile;  // its name only
  std::string server;        // host:port, as used
  std::string tls;
  std::string auth;
  std::string from;
  size_t to = 0, cc = 0, bcc = 0, files = 0;
  std::string subject;  // UTF-8
  std::string reason;   // for a mail not sent
};

// The entry's line, with every control character of its texts replaced by a blank.
std::string TraceLine(const TraceEntry& entry);

// Appends the line to `folder`/`fileName` (the shared-folder rules: never through a link). Returns
// false when it cannot be written.
bool TraceAppend(const std::string& folder, const std::string& fileName, const std::string& line);

}  // namespace kestrin::dunsk
