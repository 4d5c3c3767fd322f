#pragma once
// Socket error numbers as the engine's logs and result rules name them: the Windows Sockets codes
// (10035 would-block, 10050 network down, 10054 reset, 10061 refused, ...), derived from errno in
// one place.

#include <cstdint>

namespace kestrin::platform {

inline constexpr uint32_t kWsaInterrupted = 10004;
inline constexpr uint32_t kWsaAccessDenied = 10013;
inline constexpr uint32_t kWsaInvalidArgument = 10022;
inline constexpr uint32_t kWsaTooManySockets = 10024;
inline constexpr uint32_t kWsaWouldBlock = 10035;
inline constexpr uint32_t kWsaInProgress = 10036;
inline constexpr uint32_t kWsaMessageSize = 10040;
inline constexpr uint32_t kWsaAddressInUse = 10048;
inline constexpr uint32_t kWsaAddressNotAvailable = 10049;
inline constexpr uint32_t kWsaNetworkDown = 10050;
inline constexpr uint32_t kWsaNetworkUnreachable = 10051;
inline constexpr uint32_t kWsaConnectionAborted = 10053;
inline constexpr uint32_t kWsaConnectionReset = 10054;
inline constexpr uint32_t kWsaNoBuffers = 10055;
inline constexpr uint32_t kWsaNotConnected = 10057;
inline constexpr uint32_t kWsaTimedOut = 10060;
inline constexpr uint32_t kWsaConnectionRefused = 10061;
inline constexpr uint32_t kWsaHostDown = 10064;
inline constexpr uint32_t kWsaHostUnreachable = 10065;
inline constexpr uint32_t kWsaSystemNotReady = 10091;
inline constexpr uint32_t kWsaSystemCallFailure = 10107;
// Out of memory keeps the plain Windows code, as the socket layer reports it.
inline constexpr uint32_t kWsaNotEnoughMemory = 8;

// Maps errno from a socket call to its Windows Sockets code. An errno without a counterpart is
// a failed system call (10107).
uint32_t WsaErrorFromErrno(int err);

}  // namespace kestrin::platform
