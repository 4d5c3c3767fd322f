#pragma once
// The message dunsk sends: addresses taken apart and checked, headers with Japanese texts
// encoded (RFC 2047, UTF-8), the body and the attachments as MIME parts in base64. The blind
// copies are recipients of the envelope only: no header ever names them.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin::dunsk {

struct MailAddress {
  std::string name;     // UTF-8 display name, may be empty
  std::string address;  // local@domain, printable ASCII without blanks or brackets
};

// Parses a list of addresses ("a@example.jp", "名前 <a@example.jp>", "\"Name\" <a@example.jp>"),
// separated by "," or ";". The text is Shift_JIS. Returns "" and appends to `out`, or the reason
// the list is refused (an address that is not one, a character that no header may carry).
std::string AddressListParse(std::string_view sjis, std::vector<MailAddress>& out);

// Base64 of the bytes, in lines of 76 characters ended by CR LF when `lines` is set.
std::string Base64(std::string_view bytes, bool lines);

// A header value: as it is when it is printable ASCII, else encoded words ("=?UTF-8?B?...?=") of
// whole characters, folded onto lines of their own.
std::string HeaderText(std::string_view utf8);

// "name <address>" with the name encoded or quoted as it needs, or the address alone.
std::string HeaderAddress(const MailAddress& address);

struct MailAttachment {
  std::string fileName;  // UTF-8
  std::string bytes;
};

struct MailParts {
  MailAddress from;
  std::vector<MailAddress> to;
  std::vector<MailAddress> cc;
  std::string subject;  // UTF-8
  std::string body;     // UTF-8, CR LF line ends
  std::vector<MailAttachment> attachments;
  std::time_t date = 0;
  std::string messageIdDomain;  // the part after "@" of the Message-ID
  std::string uniqueText;       // makes the Message-ID and the MIME boundary unique
};

// The whole message as it goes to the server: headers, a blank line, the body (multipart/mixed
// when there are attachments), CR LF line ends throughout.
std::string MailMessageBuild(const MailParts& parts);

}  // namespace kestrin::dunsk
