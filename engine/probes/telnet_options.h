#pragma once
// The telnet side of the banner probe: the options the probe offers when it connects, and the
// answers it gives to the server's option requests, far enough for a telnet server to send its
// login banner. Command codes are those of RFC 854 (IAC 0xFF, WILL 0xFB, WONT 0xFC, DO 0xFD,
// DONT 0xFE, SB 0xFA, SE 0xF0).
//
// Answers, by the server's command:
//   WILL STATUS                                 DONT STATUS
//   DO ECHO                                     WONT ECHO
//   DO NAWS                                     the window size 80 x 24
//   DO TSPEED, LFLOW, XDISPLOC, ENVIRON, NEW-ENVIRON; DONT XDISPLOC, ENVIRON, NEW-ENVIRON
//                                               WONT of the same option
//   SB TERMINAL-TYPE SEND SE                    SB TERMINAL-TYPE IS "vt100" SE
//   DO TERMINAL-TYPE, DO or WILL SUPPRESS-GO-AHEAD, WILL ECHO
//                                               nothing: they agree to what the probe offered
//   any other DO                                WONT; any other WILL: DONT (a telnet server
//                                               waits for these answers before its banner)
//   any other DONT or WONT, subnegotiation or command: nothing

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kestrin {

// What the probe sends right after connecting (15 bytes): WILL TERMINAL-TYPE, DO
// SUPPRESS-GO-AHEAD, WILL SUPPRESS-GO-AHEAD, DO ECHO, WILL NAWS.
inline constexpr uint8_t kTelnetOpening[15] = {0xFF, 0xFB, 0x18, 0xFF, 0xFD, 0x03, 0xFF, 0xFB,
                                               0x03, 0xFF, 0xFD, 0x01, 0xFF, 0xFB, 0x1F};

// Walks the telnet commands in `received` and appends the answer to each to `replies`. Returns
// the number of commands answered.
int TelnetOptionAnswers(std::span<const uint8_t> received, std::string& replies);

// True when `received` holds a visible character (above 0x20) outside its telnet commands: the
// server has started its banner.
bool TelnetHasText(std::span<const uint8_t> received);

// Answers the commands in the `count` bytes of `received` on `socket`, in one send. Returns 1
// when at least one answer was sent, else 0.
int TelnetOptionReply(int socket, const uint8_t* received, size_t count);

}  // namespace kestrin
