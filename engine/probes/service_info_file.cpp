#include "engine/probes/service_info_file.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/record_file.h"
#include "common/service_info_names.h"
#include "common/stored_data.h"
#include "engine/core/data_writes.h"
#include "engine/core/folders.h"
#include "engine/core/locks.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

// The text up to its first NUL.
std::string_view UntilNul(std::string_view text) {
  return text.substr(0, std::min(text.find('\0'), text.size()));
}

// Splits off the first line of `text` (lines end at CR, LF or CR LF) and moves `text` past it.
// False when nothing is left.
bool NextLine(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const size_t end = std::min(text.find_first_of("\r\n"), text.size());
  line = text.substr(0, end);
  size_t next = end;
  if (next < text.size())
    next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
  text.remove_prefix(next);
  return true;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of `line` when it is the header `name` (lower case, with its colon), compared
// without case; its leading blanks are not part of it.
std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) {
  if (line.size() < name.size()) return std::nullopt;
  for (size_t i = 0; i < name.size(); ++i) {
    if (LowerAscii(line[i]) != name[i]) return std::nullopt;
  }
  std::string_view value = line.substr(name.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  return value;
}

// The part of the Server value that names a script engine: from the first of "php/",
// "python/", "ruby/", "perl/" (in this order, without case) to the end.
std::optional<std::string_view> ScriptEngine(std::string_view server) {
  std::string lower(server);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  for (const std::string_view engine : {"php/", "python/", "ruby/", "perl/"}) {
    const size_t at = lower.find(engine);
    if (at != std::string::npos) return server.substr(at);
  }
  return std::nullopt;
}

std::string ValueOrAbsent(const std::optional<std::string_view>& value) {
  return value ? std::string(*value) : std::string(kServiceInfoAbsent);
}

void InfoFileWrite(const DeviceEntry& device, const char* suffix, const std::string& text) {
  if (Folders.devs.empty()) return;
  unsigned char mac[6];
  std::memcpy(mac, device.mac, sizeof mac);
  const std::u16string path =
      Folders.devs + u"/" + platform::Utf8ToUtf16(DeviceFileName(mac, suffix));
  uint32_t error = 0;
  DataWriteChecked(RecordFileWrite(PathArg(path), static_cast<uint32_t>(text.size()),
                                   kRecordReplace, text.data(), &error),
                   error, path);
}

}  // namespace

std::optional<std::string> FtpInfoText(std::string_view greeting) {
  greeting = UntilNul(greeting);
  const size_t end = greeting.find_first_of("\r\n");
  if (greeting.empty() || end == std::string_view::npos) return std::nullopt;
  const std::string_view line = greeting.substr(0, end);
  const std::string_view server =
      line.starts_with("220 ") ? line.substr(4) : std::string_view(kServiceInfoAbsent);
  std::string text = "AnswerCode:";
  text.append(line.substr(0, 4));
  text.append("\r\nServer:").append(server).append("\r\n");
  return text;
}

std::optional<std::string> WebInfoText(std::string_view answer) {
  answer = UntilNul(answer);
  std::string_view statusLine;
  if (!NextLine(answer, statusLine)) return std::nullopt;
  std::optional<std::string_view> server, location, poweredBy;
  std::string_view line;
  while (NextLine(answer, line)) {
    if (auto value = HeaderValue(line, "server:")) {
      server = value;
    } else if (auto value = HeaderValue(line, "location:")) {
      location = value;
    } else if (auto value = HeaderValue(line, "x-powered-by:")) {
      poweredBy = value;
    }
  }
  const std::optional<std::string_view> scriptEngine =
      server ? ScriptEngine(*server) : std::nullopt;
  std::string text = "AnswerCode:";
  text.append(statusLine);
  text.append("\r\nServer:").append(ValueOrAbsent(server));
  text.append("\r\nLocation:").append(ValueOrAbsent(location));
  text.append("\r\nScriptEngine:").append(ValueOrAbsent(scriptEngine));
  text.append("\r\nX-Powered-By:").append(ValueOrAbsent(poweredBy));
  text.append("\r\n");
  return text;
}

void FtpInfoWrite(const DeviceEntry& device, const char* received, size_t length) {
  if (received == nullptr || length == 0) return;
  std::lock_guard guard(InfoFileLock);
  if (const auto text = FtpInfoText({received, length})) {
    InfoFileWrite(device, kFtpInfoSuffix, *text);
  }
}

void WebInfoWrite(const DeviceEntry& device, const char* received, size_t length) {
  if (received == nullptr || length == 0) return;
  std::lock_guard guard(InfoFileLock);
  if (const auto text = WebInfoText({received, length})) {
    InfoFileWrite(device, kWebInfoSuffix, *text);
  }
}

}  // namespace kestrin
