#include "platform/socket_error.h"

#include <errno.h>

namespace kestrin::platform {

uint32_t WsaErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return 0;
    case EINTR:
      return kWsaInterrupted;
    case EACCES:
    case EPERM:
      return kWsaAccessDenied;
    case EINVAL:
    case EBADF:
    case EFAULT:
      return kWsaInvalidArgument;
    case EMFILE:
    case ENFILE:
      return kWsaTooManySockets;
    case EAGAIN:
      return kWsaWouldBlock;
    case EINPROGRESS:
    case EALREADY:
      return kWsaInProgress;
    case EMSGSIZE:
      return kWsaMessageSize;
    case EADDRINUSE:
      return kWsaAddressInUse;
    case EADDRNOTAVAIL:
      return kWsaAddressNotAvailable;
    case ENETDOWN:
      return kWsaNetworkDown;
    case ENETUNREACH:
      return kWsaNetworkUnreachable;
    case ECONNABORTED:
      return kWsaConnectionAborted;
    case ECONNRESET:
    case EPIPE:
      return kWsaConnectionReset;
    case ENOBUFS:
      return kWsaNoBuffers;
    case ENOTCONN:
      return kWsaNotConnected;
    case ETIMEDOUT:
      return kWsaTimedOut;
    case ECONNREFUSED:
      return kWsaConnectionRefused;
    case EHOSTDOWN:
      return kWsaHostDown;
    case EHOSTUNREACH:
      return kWsaHostUnreachable;
    case ENOMEM:
      return kWsaNotEnoughMemory;
    default:
      return kWsaSystemCallFailure;
  }
}

}  // namespace kestrin::platform
