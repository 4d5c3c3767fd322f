#include "tools/dunsk/trace_log.h"

#include <cstdio>

#include "common/path_arg.h"
#include "common/record_file.h"
#include "platform/codepage.h"

namespace kestrin::dunsk {
namespace {

std::string Clean(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return out;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : Clean(text)) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

std::string TraceFileName(std::string_view wanted, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char day[48];
  std::snprintf(day, sizeof day, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  std::string name(wanted);
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    name = kDefaultTraceName;
  }
  constexpr std::string_view kDay = "$day$";
  for (size_t at = name.find(kDay); at != std::string::npos; at = name.find(kDay, at)) {
    name.replace(at, kDay.size(), day);
  }
  return name;
}

std::string TraceLine(const TraceEntry& entry) {
  std::tm local{};
  localtime_r(&entry.when, &local);
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string line = std::string(stamp) + (entry.sent ? " OK " : " NG ") +
                     Clean(entry.argumentFile) + " server=" + Clean(entry.server) +
                     " tls=" + entry.tls + " auth=" + entry.auth + " from=" + Clean(entry.from) +
                     " to=" + std::to_string(entry.to) + " cc=" + std::to_string(entry.cc) +
                     " bcc=" + std::to_string(entry.bcc) + " files=" + std::to_string(entry.files) +
                     " subject=" + Quoted(entry.subject);
  if (!entry.sent) line += " reason=" + Quoted(entry.reason);
  return line + "\n";
}

bool TraceAppend(const std::string& folder, const std::string& fileName, const std::string& line) {
  // The record functions take 8-bit paths as code page 932; these are UTF-8, so go through UTF-16.
  const std::u16string path = platform::Utf8ToUtf16(folder + "/" + fileName);
  uint32_t error = 0;
  return RecordFileWrite(PathArg(path), static_cast<uint32_t>(line.size()) | kByteUnits,
                         kRecordAppendBytes, line.data(), &error) == 0;
}

}  // namespace kestrin::dunsk
