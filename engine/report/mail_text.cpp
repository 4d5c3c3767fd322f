#include "engine/report/mail_text.h"

#include <cstdio>

#include "platform/codepage.h"

namespace kestrin {
namespace {

// Bytes of the character that starts at `at`: 2 for a whole double-byte pair, else 1.
size_t CharBytes(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (platform::IsSjisLeadByte(lead) && at + 1 < text.size() &&
      platform::IsSjisTrailByte(static_cast<unsigned char>(text[at + 1]))) {
    return 2;
  }
  return 1;
}

bool IsOpening(char c) { return c == '[' || c == '(' || c == '-'; }
bool IsClosing(char c) { return c == ']' || c == ')' || c == '-'; }

// Names longer than this are no placeholder: the text stays as it is.
constexpr size_t kMaxPlaceholderName = 32;

// The placeholder starting with the "$" at `at`: true with its name and its end (one past the
// closing "$").
bool PlaceholderAt(std::string_view text, size_t at, std::string_view& name, size_t& end) {
  if (at + 4 > text.size() || text[at] != '$' || !IsOpening(text[at + 1])) return false;
  const size_t nameStart = at + 2;
  size_t i = nameStart;
  while (i < text.size() && i - nameStart <= kMaxPlaceholderName) {
    if (IsClosing(text[i]) && i + 1 < text.size() && text[i + 1] == '$') {
      if (i == nameStart) return false;
      name = text.substr(nameStart, i - nameStart);
      end = i + 2;
      return true;
    }
    if (text[i] == '$' || text[i] == '\r' || text[i] == '\n') return false;
    i += CharBytes(text, i);
  }
  return false;
}

}  // namespace

std::string MailLineField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

std::string MailBodyFinish(std::string_view body) {
  std::string out;
  out.reserve(body.size() + 2);
  for (size_t i = 0; i < body.size();) {
    const size_t n = CharBytes(body, i);
    if (n == 1 && (body[i] == '\r' || body[i] == '\n')) {
      // CR LF, a lone CR and a lone LF all end one line.
      if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      out += "\r\n";
      ++i;
      continue;
    }
    out.append(body.substr(i, n));
    i += n;
  }
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out;
}

std::string_view MailTemplateBodyTrim(std::string_view body) {
  // No second byte of a double-byte character is a CR or LF, so the end can be read bytewise.
  while (!body.empty() && (body.back() == '\r' || body.back() == '\n')) body.remove_suffix(1);
  return body;
}

std::string MailPlaceholdersReplace(std::string_view body, std::span<const MailPlaceholder> known,
                                    std::string_view unknown) {
  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size();) {
    std::string_view name;
    size_t end = 0;
    if (body[i] == '$' && PlaceholderAt(body, i, name, end)) {
      std::string_view value = unknown;
      for (const MailPlaceholder& placeholder : known) {
        if (name.substr(0, placeholder.name.size()) == placeholder.name) {
          value = placeholder.value;
          break;
        }
      }
      out.push_back(body[i + 1]);
      out.append(value);
      out.push_back(body[end - 2]);
      i = end;
      continue;
    }
    const size_t n = CharBytes(body, i);
    out.append(body.substr(i, n));
    i += n;
  }
  return out;
}

std::string MailFixedText(std::string_view utf8) { return platform::Utf8ToCp932(utf8); }

std::string MailFileBase(const char* format, uint32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, format, number);
  return name;
}

}  // namespace kestrin
