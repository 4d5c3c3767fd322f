#pragma once
// One TCP connection attempt to a device, the routine under every TCP probe of a search: a
// connect bounded by 1,500 ms and, by mode, a telnet login banner, an HTTP HEAD answer or a
// greeting. Nothing is logged; every failure is a negative step code.

#include <cstdint>
#include <span>

namespace kestrin {

enum TcpProbeMode : int {
  kTcpConnect = 0,       // connect only
  kTcpTelnetBanner = 1,  // negotiate telnet options and read the login banner
  kTcpHttpHead = 2,      // send "HEAD / HTTP/1.1" and read the answer
  kTcpBanner = 3,        // read what the server sends first
};

// Results of TcpProbe besides 0 and a positive byte count.
inline constexpr int kTcpNoTelnetBanner = 99;  // telnet mode without a usable banner
inline constexpr int kTcpSocketFailed = -1;
inline constexpr int kTcpConnectFailedAtOnce = -4;
inline constexpr int kTcpWaitEndedOtherwise = -5;
inline constexpr int kTcpWaitFailed = -6;
inline constexpr int kTcpNoAnswer = -7;  // nothing within 1,500 ms
inline constexpr int kTcpNoConnectEvent = -8;
inline constexpr int kTcpEventQueryFailed = -9;
inline constexpr int kTcpRefused = -10;  // connection refused or failed

inline constexpr int kTcpConnectWaitMs = 1500;
// Reading: at most 30 attempts, 500 ms apart in telnet mode (up to 1,000 bytes each, the first
// 1,024 bytes of the buffer cleared before each), 200 ms apart otherwise (up to 2,000 bytes).
inline constexpr int kTcpReadAttempts = 30;
inline constexpr int kTcpTelnetPauseMs = 500;
inline constexpr int kTcpBannerPauseMs = 200;
inline constexpr size_t kTcpTelnetClearBytes = 1024;
inline constexpr size_t kTcpTelnetReadBytes = 1000;
inline constexpr size_t kTcpBannerReadBytes = 2000;

// Connects to `port` of the device at `addressText` ("%d.%d.%d.%d") and runs the mode. The
// received bytes land in `buffer` (empty: connect only, whatever the mode), which always keeps a
// NUL after them. Returns:
//   0     connected (connect mode; telnet mode with a banner of more than 10 bytes after at least
//         one option answer: those bytes are then upper-cased in place, Shift_JIS pairs left
//         alone; any mode without a buffer)
//   n > 0 bytes received (HTTP and banner modes; 0 when nothing came)
//   99    telnet mode without a usable banner (what came last stays in the buffer as it was)
//   < 0   the step that failed, kTcpSocketFailed .. kTcpRefused
int TcpProbe(const char* addressText, int mode, uint16_t port, std::span<char> buffer);

}  // namespace kestrin
