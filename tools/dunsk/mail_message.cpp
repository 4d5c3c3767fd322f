#include "tools/dunsk/mail_message.h"

#include <cstdio>

#include "platform/codepage.h"

namespace kestrin::dunsk {
namespace {

// Encoded words carry at most this many bytes of text, so each stays well inside a header line.
constexpr size_t kEncodedWordBytes = 45;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool PrintableAscii(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

bool AddressCharValid(char c) {
  if (c <= 0x20 || c > 0x7E) return false;
  constexpr std::string_view kRefused = "<>()[],;:\\\"";
  return kRefused.find(c) == std::string_view::npos;
}

bool AddressValid(std::string_view address) {
  if (address.size() < 3 || address.size() > 254) return false;
  const size_t at = address.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == address.size() ||
      address.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  for (char c : address) {
    if (!AddressCharValid(c)) return false;
  }
  return true;
}

// Splits at "," and ";" that stand outside quotes and angle brackets.
std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> items;
  bool quoted = false, bracket = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' && !bracket) quoted = !quoted;
    if (c == '<' && !quoted) bracket = true;
    if (c == '>' && !quoted) bracket = false;
    if ((c == ',' || c == ';') && !quoted && !bracket) {
      items.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  items.push_back(text.substr(start));
  return items;
}

// The length of the longest start of a UTF-8 text, at most `max` bytes, that ends between two
// characters.
size_t Utf8Cut(std::string_view text, size_t max) {
  if (text.size() <= max) return text.size();
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut == 0 ? max : cut;
}

std::string PercentEncoded(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '.' ||
        c == '-' || c == '_') {
      out.push_back(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      out += hex;
    }
  }
  return out;
}

// The file name for the "name" parameter of older mail readers: one encoded word when it is not
// plain ASCII (never folded inside the quotes), else the name with its quotes escaped.
std::string NameParameter(std::string_view utf8) {
  if (!PrintableAscii(utf8)) return "=?UTF-8?B?" + Base64(utf8, false) + "?=";
  std::string out;
  for (char c : utf8) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string DateText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
  return text;
}

std::string AddressListHeader(const char* name, const std::vector<MailAddress>& list) {
  std::string header = std::string(name) + ": ";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) header += ",\r\n ";
    header += HeaderAddress(list[i]);
  }
  return header + "\r\n";
}

std::string ContentTypeOf(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? "" : fileName.substr(dot);
  if (extension == ".csv" || extension == ".CSV") return "text/csv; charset=Shift_JIS";
  if (extension == ".txt" || extension == ".log") return "text/plain; charset=Shift_JIS";
  return "application/octet-stream";
}

}  // namespace

std::string AddressListParse(std::string_view sjis, std::vector<MailAddress>& out) {
  const std::string text = platform::Cp932ToUtf8(sjis);
  for (std::string_view item : SplitList(text)) {
    item = Trim(item);
    if (item.empty()) continue;
    MailAddress address;
    const size_t open = item.find('<');
    if (open == std::string_view::npos) {
      address.address = std::string(item);
    } else {
      const size_t close = item.find('>', open);
      if (close == std::string_view::npos || !Trim(item.substr(close + 1)).empty()) {
        return "an address has no closing bracket: " + std::string(item.substr(0, 64));
      }
      address.address = std::string(Trim(item.substr(open + 1, close - open - 1)));
      std::string_view name = Trim(item.substr(0, open));
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
      }
      for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "a name holds a control code";
      }
      address.name = std::string(name);
    }
    if (!AddressValid(address.address)) {
      return "not a mail address: " + address.address.substr(0, 64);
    }
    out.push_back(std::move(address));
  }
  return {};
}

std::string Base64(std::string_view bytes, bool lines) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 57 * 2 + 2);
  size_t column = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t b0 = static_cast<unsigned char>(bytes[i]);
    const uint32_t b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const uint32_t b2 = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
    out.push_back(kAlphabet[(triple >> 18) & 0x3F]);
    out.push_back(kAlphabet[(triple >> 12) & 0x3F]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(triple >> 6) & 0x3F] : '=');
    out.push_back(i + 2 < bytes.size() ? kAlphabet[triple & 0x3F] : '=');
    column += 4;
    if (lines && column >= 76) {
      out += "\r\n";
      column = 0;
    }
  }
  if (lines && column > 0) out += "\r\n";
  return out;
}

std::string HeaderText(std::string_view utf8) {
  if (PrintableAscii(utf8) && utf8.size() <= 900) return std::string(utf8);
  std::string out;
  while (!utf8.empty()) {
    const size_t n = Utf8Cut(utf8, kEncodedWordBytes);
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(utf8.substr(0, n), false) + "?=";
    utf8.remove_prefix(n);
  }
  return out;
}

std::string HeaderAddress(const MailAddress& address) {
  if (address.name.empty()) return address.address;
  std::string name;
  if (!PrintableAscii(address.name)) {
    name = HeaderText(address.name);
  } else if (address.name.find_first_of("()<>@,;:\\\".[]") != std::string::npos) {
    name = "\"";
    for (char c : address.name) {
      if (c == '"' || c == '\\') name.push_back('\\');
      name.push_back(c);
    }
    name += "\"";
  } else {
    name = address.name;
  }
  return name + " <" + address.address + ">";
}

std::string MailMessageBuild(const MailParts& parts) {
  std::string message;
  message += "Date: " + DateText(parts.date) + "\r\n";
  message += "From: " + HeaderAddress(parts.from) + "\r\n";
  message += AddressListHeader("To", parts.to);
  if (!parts.cc.empty()) message += AddressListHeader("Cc", parts.cc);
  message += "Subject: " + HeaderText(parts.subject) + "\r\n";
  message += "Message-ID: <" + parts.uniqueText + "@" + parts.messageIdDomain + ">\r\n";
  message += "MIME-Version: 1.0\r\n";

  const std::string textHeaders =
      "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n";
  if (parts.attachments.empty()) {
    message += textHeaders + "\r\n" + Base64(parts.body, true);
    return message;
  }

  const std::string boundary = "=_kestrin_" + parts.uniqueText;
  message += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  message += "--" + boundary + "\r\n" + textHeaders + "\r\n" + Base64(parts.body, true);
  for (const MailAttachment& attachment : parts.attachments) {
    message += "--" + boundary + "\r\n";
    message += "Content-Type: " + ContentTypeOf(attachment.fileName) + ";\r\n name=\"" +
               NameParameter(attachment.fileName) + "\"\r\n";
    message += "Content-Transfer-Encoding: base64\r\n";
    message += "Content-Disposition: attachment;\r\n filename*=UTF-8''" +
               PercentEncoded(attachment.fileName) + "\r\n\r\n";
    message += Base64(attachment.bytes, true);
  }
  message += "--" + boundary + "--\r\n";
  return message;
}

}  // namespace kestrin::dunsk
