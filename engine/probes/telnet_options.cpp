#include "engine/probes/telnet_options.h"

#include <sys/socket.h>

#include <algorithm>
#include <string_view>

namespace kestrin {
namespace {

constexpr uint8_t kIac = 0xFF;
constexpr uint8_t kWill = 0xFB;
constexpr uint8_t kWont = 0xFC;
constexpr uint8_t kDo = 0xFD;
constexpr uint8_t kDont = 0xFE;
constexpr uint8_t kSb = 0xFA;
constexpr uint8_t kSe = 0xF0;

constexpr uint8_t kEcho = 0x01;
constexpr uint8_t kSuppressGoAhead = 0x03;
constexpr uint8_t kTerminalType = 0x18;

// Commands with a fixed answer, compared whole.
struct FixedAnswer {
  std::string_view received;
  std::string_view reply;
};
constexpr FixedAnswer kFixedAnswers[] = {
    {"\xFF\xFB\x05", "\xFF\xFE\x05"},  // WILL STATUS: DONT
    {"\xFF\xFD\x01", "\xFF\xFC\x01"},  // DO ECHO: WONT
    {"\xFF\xFD\x1F", std::string_view("\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0", 9)},  // DO NAWS
    {"\xFF\xFD\x20", "\xFF\xFC\x20"},  // DO TERMINAL-SPEED
    {"\xFF\xFD\x21", "\xFF\xFC\x21"},  // DO TOGGLE-FLOW-CONTROL
    {"\xFF\xFD\x23", "\xFF\xFC\x23"},  // DO X-DISPLAY-LOCATION
    {"\xFF\xFD\x24", "\xFF\xFC\x24"},  // DO ENVIRON
    {"\xFF\xFD\x27", "\xFF\xFC\x27"},  // DO NEW-ENVIRON
    {"\xFF\xFE\x23", "\xFF\xFC\x23"},  // DONT X-DISPLAY-LOCATION
    {"\xFF\xFE\x24", "\xFF\xFC\x24"},  // DONT ENVIRON
    {"\xFF\xFE\x27", "\xFF\xFC\x27"},  // DONT NEW-ENVIRON
    {std::string_view("\xFF\xFA\x18\x01\xFF\xF0", 6),
     std::string_view("\xFF\xFA\x18\x00vt100\xFF\xF0", 11)},  // TERMINAL-TYPE SEND: IS vt100
};

// The server agreeing to what the probe's opening offered or asked: no answer, or the two sides
// would go on confirming each other.
bool AgreesToOpening(uint8_t command, uint8_t option) {
  if (command == kDo) return option == kTerminalType || option == kSuppressGoAhead;
  if (command == kWill) return option == kSuppressGoAhead || option == kEcho;
  return false;
}

// The answer to one command (empty for none).
std::string Answer(std::string_view command) {
  for (const FixedAnswer& fixed : kFixedAnswers) {
    if (command == fixed.received) return std::string(fixed.reply);
  }
  if (command.size() != 3) return {};
  const auto verb = static_cast<uint8_t>(command[1]);
  const auto option = static_cast<uint8_t>(command[2]);
  if (AgreesToOpening(verb, option)) return {};
  if (verb == kDo)
    return std::string{static_cast<char>(kIac), static_cast<char>(kWont), command[2]};
  if (verb == kWill) {
    return std::string{static_cast<char>(kIac), static_cast<char>(kDont), command[2]};
  }
  return {};
}

// Calls command(bytes) for every telnet command and text(byte) for every data byte of
// `received`. A command cut off by the end of the data is not passed on.
template <typename Command, typename Text>
void Walk(std::span<const uint8_t> received, Command command, Text text) {
  const std::string_view data(reinterpret_cast<const char*>(received.data()), received.size());
  size_t i = 0;
  while (i < data.size()) {
    if (static_cast<uint8_t>(data[i]) != kIac) {
      text(static_cast<uint8_t>(data[i]));
      ++i;
      continue;
    }
    if (i + 1 >= data.size()) return;
    const auto verb = static_cast<uint8_t>(data[i + 1]);
    if (verb == kIac) {  // an escaped data byte 0xFF
      text(kIac);
      i += 2;
    } else if (verb >= kWill && verb <= kDont) {
      if (i + 2 >= data.size()) return;
      command(data.substr(i, 3));
      i += 3;
    } else if (verb == kSb) {
      // A subnegotiation runs to IAC SE; one without its end takes the rest of the data.
      size_t end = i + 2;
      while (end + 1 < data.size() && !(static_cast<uint8_t>(data[end]) == kIac &&
                                        static_cast<uint8_t>(data[end + 1]) == kSe)) {
        end += static_cast<uint8_t>(data[end]) == kIac ? 2 : 1;
      }
      if (end + 1 >= data.size()) return;
      command(data.substr(i, end + 2 - i));
      i = end + 2;
    } else {
      command(data.substr(i, 2));
      i += 2;
    }
  }
}

}  // namespace

int TelnetOptionAnswers(std::span<const uint8_t> received, std::string& replies) {
  int answered = 0;
  Walk(
      received,
      [&](std::string_view command) {
        const std::string answer = Answer(command);
        if (answer.empty()) return;
        replies += answer;
        ++answered;
      },
      [](uint8_t) {});
  return answered;
}

bool TelnetHasText(std::span<const uint8_t> received) {
  bool visible = false;
  Walk(
      received, [](std::string_view) {}, [&](uint8_t byte) { visible |= byte > 0x20; });
  return visible;
}

int TelnetOptionReply(int socket, const uint8_t* received, size_t count) {
  std::string replies;
  if (TelnetOptionAnswers({received, count}, replies) == 0) return 0;
  // A few dozen bytes on a fresh connection: the send buffer has room for them.
  return ::send(socket, replies.data(), replies.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0 ? 1 : 0;
}

}  // namespace kestrin
