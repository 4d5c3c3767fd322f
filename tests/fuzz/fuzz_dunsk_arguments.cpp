// The argument file that dunsk reads lies in a folder that the whole group may write: parsing it,
// its addresses and the message built from them must stay inside the bytes, and no text of the
// file may ever start a header line of its own or name a blind copy in a header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "tools/dunsk/argument_file.h"
#include "tools/dunsk/mail_message.h"

namespace {

using namespace kestrin::dunsk;

// Every LF of the message follows a CR, and no line but the message's own headers starts a
// "Bcc:" header.
void CheckMessage(const std::string& message) {
  for (size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at + 1)) {
    if (at == 0 || message[at - 1] != '\r') std::abort();
  }
  for (size_t at = message.find('\r'); at != std::string::npos; at = message.find('\r', at + 1)) {
    if (at + 1 >= message.size() || message[at + 1] != '\n') std::abort();
  }
  if (message.rfind("Bcc:", 0) == 0 || message.find("\nBcc:") != std::string::npos) std::abort();
}

void CheckAddresses(const std::vector<MailAddress>& list) {
  for (const MailAddress& address : list) {
    for (char c : address.address) {
      if (c <= ' ' || c == '<' || c == '>' || c == ',' || static_cast<unsigned char>(c) > 0x7E) {
        std::abort();
      }
    }
    for (char c : address.name) {
      if (c == '\r' || c == '\n') std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  MailArguments args;
  if (!ArgumentFileParse(bytes, args).empty()) return 0;

  MailParts parts;
  std::vector<MailAddress> senders, bcc;
  if (AddressListParse(args.sender, senders).empty() && senders.size() == 1) {
    parts.from = senders.front();
  }
  for (const std::string& line : args.to) AddressListParse(line, parts.to);
  for (const std::string& line : args.cc) AddressListParse(line, parts.cc);
  for (const std::string& line : args.bcc) AddressListParse(line, bcc);
  CheckAddresses(parts.to);
  CheckAddresses(parts.cc);
  CheckAddresses(bcc);

  parts.subject = kestrin::platform::Cp932ToUtf8(args.subject);
  parts.body = kestrin::platform::Cp932ToUtf8(args.body);
  for (const std::string& path : args.attachments) {
    parts.attachments.push_back({kestrin::platform::Cp932ToUtf8(path), path});
  }
  parts.uniqueText = "1.2.3";
  parts.messageIdDomain = "fuzz";
  CheckMessage(MailMessageBuild(parts));
  return 0;
}
