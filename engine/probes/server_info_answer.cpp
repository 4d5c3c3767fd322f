#include "engine/probes/server_info_answer.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdio>

namespace kestrin {
namespace {

// Takes the next field up to a blank or the end; false when there is none.
bool NextField(std::string_view& rest, std::string_view& field) {
  if (rest.empty()) return false;
  const size_t blank = rest.find(' ');
  field = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
  return !field.empty();
}

// A decimal u32 of digits only (no sign, no blank).
bool NextNumber(std::string_view& rest, uint32_t& value) {
  std::string_view field;
  if (!NextField(rest, field)) return false;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  return ec == std::errc{} && end == field.data() + field.size() && field[0] != '+';
}

}  // namespace

bool ServerInfoAddressValid(std::string_view address) {
  if (address.empty() || address.size() > 15) return false;
  for (char c : address) {
    if (c != '.' && (c < '0' || c > '9')) return false;
  }
  char text[16] = {};
  address.copy(text, address.size());
  in_addr parsed{};
  return ::inet_pton(AF_INET, text, &parsed) == 1;
}

std::string ServerInfoAnswerFormat(std::string_view address, const ServerInfoAnswer& answer) {
  char line[kServerInfoAnswerMax + 2];
  const std::string a(address.substr(0, 15));
  if (answer.status != 0) {
    std::snprintf(line, sizeof line, "%s %u\n", a.c_str(), answer.status);
  } else {
    std::snprintf(line, sizeof line, "%s 0 %u %u %u %u\n", a.c_str(), answer.platformId,
                  answer.versionMajor, answer.versionMinor, answer.typeBits);
  }
  return line;
}

bool ServerInfoAnswerParse(std::string_view line, std::string_view address,
                           ServerInfoAnswer& answer) {
  if (line.size() > kServerInfoAnswerMax || line.ends_with(' ')) return false;
  std::string_view rest = line;
  std::string_view named;
  if (!NextField(rest, named) || named != address) return false;
  ServerInfoAnswer read;
  if (!NextNumber(rest, read.status)) return false;
  if (read.status == 0 &&
      !(NextNumber(rest, read.platformId) && NextNumber(rest, read.versionMajor) &&
        NextNumber(rest, read.versionMinor) && NextNumber(rest, read.typeBits))) {
    return false;
  }
  if (!rest.empty()) return false;
  answer = read;
  return true;
}

}  // namespace kestrin
