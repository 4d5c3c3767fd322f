#include "tools/dunsk/argument_file.h"

#include <cctype>

namespace kestrin::dunsk {
namespace {

constexpr std::string_view kBodyMark = "!$$#B$$-";

std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = next;
  }
  return lines;
}

// A host name, an IPv4 address or an IPv6 address (its brackets taken off): nothing that could
// change what the URL built from it means.
bool HostValid(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '.' && c != '-' && c != '_' && c != ':') return false;
  }
  return true;
}

std::string ServerParse(std::string_view value, MailArguments& out) {
  const size_t colon = value.rfind(':');
  if (colon == std::string_view::npos) return "the server has no port";
  std::string_view host = value.substr(0, colon);
  const std::string_view port = value.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (!HostValid(host)) return "the server name is not a host name or address";
  if (port.empty() || port.size() > 5) return "the server port is not a number";
  uint32_t number = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return "the server port is not a number";
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  if (number < 1 || number > 65535) return "the server port is outside 1..65535";
  out.server = std::string(host);
  out.port = number;
  return {};
}

// The value after an option's name and its blank ("-T subject" gives "subject").
std::string_view ValueOf(std::string_view line, size_t nameLength) {
  std::string_view value = line.substr(nameLength);
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return value;
}

bool OptionIs(std::string_view line, std::string_view name) {
  return line.size() >= name.size() && line.substr(0, name.size()) == name &&
         (line.size() == name.size() || line[name.size()] == ' ');
}

}  // namespace

std::string ArgumentFileParse(std::string_view bytes, MailArguments& out) {
  out = MailArguments{};
  if (bytes.size() > kMaxArgumentFileBytes) return "the argument file is too large";
  const std::vector<std::string_view> lines = SplitLines(bytes);

  size_t first = lines.size();
  size_t last = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != kBodyMark) continue;
    if (first == lines.size()) first = i;
    last = i;
  }
  if (first == lines.size()) return "the argument file has no body mark";
  if (last == first) return "the body has no end mark";

  bool haveServer = false, haveSubject = false, haveSender = false, haveTrace = false;
  for (size_t i = 0; i < first; ++i) {
    const std::string_view line = lines[i];
    if (line.empty() || line.front() == '#') continue;
    if (line == "-NMR") continue;
    if (line.substr(0, 3) == "-FL") {
      if (haveTrace) return "the trace file is given twice";
      const size_t blank = line.find(' ');
      if (blank == std::string_view::npos || blank + 1 >= line.size()) {
        return "the trace option has no file name";
      }
      out.traceFlags = std::string(line.substr(3, blank - 3));
      out.traceName = std::string(line.substr(blank + 1));
      haveTrace = true;
    } else if (OptionIs(line, "-S")) {
      if (haveServer) return "the server is given twice";
      if (std::string reason = ServerParse(ValueOf(line, 2), out); !reason.empty()) return reason;
      haveServer = true;
    } else if (OptionIs(line, "-T")) {
      if (haveSubject) return "the subject is given twice";
      out.subject = std::string(ValueOf(line, 2));
      haveSubject = true;
    } else if (OptionIs(line, "-A")) {
      if (haveSender) return "the sender is given twice";
      out.sender = std::string(ValueOf(line, 2));
      haveSender = true;
    } else if (OptionIs(line, "-RT")) {
      out.to.emplace_back(ValueOf(line, 3));
    } else if (OptionIs(line, "-RC")) {
      out.cc.emplace_back(ValueOf(line, 3));
    } else if (OptionIs(line, "-RB")) {
      out.bcc.emplace_back(ValueOf(line, 3));
    } else if (OptionIs(line, "-FF")) {
      if (out.attachments.size() >= kMaxAttachments) return "too many attachments";
      const std::string_view path = ValueOf(line, 3);
      if (path.empty()) return "an attachment has no path";
      out.attachments.emplace_back(path);
    } else {
      return "unknown option: " + std::string(line.substr(0, line.find(' ')).substr(0, 16));
    }
  }
  if (!haveServer) return "the argument file names no server";
  if (!haveSender || out.sender.empty()) return "the argument file names no sender";
  if (out.to.empty()) return "the argument file names no recipient";

  for (size_t i = first + 1; i < last; ++i) {
    out.body.append(lines[i]);
    out.body.append("\r\n");
  }
  return {};
}

}  // namespace kestrin::dunsk
