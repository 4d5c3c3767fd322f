#pragma once
// The argument file that the engine writes for each mail (engine/report/mail_argument.h), as
// dunsk reads it. Shift_JIS text; lines end in LF, with or without a CR before it.
//
//   -NMR                    no message box (accepted, nothing to do on Linux)
//   -FL<flags> <name>       the trace file: one line per mail, "$day$" in the name is the date
//   -S <server>:<port>      the SMTP server
//   -T <subject>
//   -A <sender>
//   -RT <addresses>         recipients ("," or ";" between several)
//   -RC <addresses>         copies
//   -RB <addresses>         blind copies: recipients that no header names
//   -FF <path>              an attachment, one per line
//   # ...                   a comment
//   !$$#B$$-                the first body mark: the body follows
//   <body lines>
//   !$$#B$$-                the last body mark ends the body
//
// Options are read only before the first body mark, so no line of the body is ever taken for
// one; the body runs to the last mark, so a body line that equals the mark is kept. An unknown
// option, a second -S, -T, -A or -FL, a missing server, sender, recipient or body mark make the
// file invalid.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin::dunsk {

// Larger argument files are refused: the engine's are a few kilobytes.
inline constexpr size_t kMaxArgumentFileBytes = 1 << 20;
inline constexpr size_t kMaxAttachments = 128;

struct MailArguments {
  std::string traceFlags;  // the letters after "-FL"
  std::string traceName;   // as written, "$day$" not yet replaced
  std::string server;
  uint32_t port = 0;
  std::string subject;                   // Shift_JIS
  std::string sender;                    // Shift_JIS, one address
  std::vector<std::string> to;           // each -RT line's value
  std::vector<std::string> cc;           // each -RC line's value
  std::vector<std::string> bcc;          // each -RB line's value
  std::vector<std::string> attachments;  // Shift_JIS paths
  std::string body;                      // Shift_JIS, every line ending in CR LF
};

// Parses the file's bytes. Returns "" and fills `out`, or the reason the file is refused.
std::string ArgumentFileParse(std::string_view bytes, MailArguments& out);

}  // namespace kestrin::dunsk
