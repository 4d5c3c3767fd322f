#pragma once
// The address of a local socket, built in one place so that no caller cuts a long path or hands
// the kernel a length past the structure.

#include <sys/socket.h>
#include <sys/un.h>

#include <string_view>

namespace kestrin::platform {

// Whether a name beginning with '@' stands for an abstract socket name (as systemd may give
// $NOTIFY_SOCKET) or is an ordinary path.
enum class UnixNameKind { kPathOnly, kPathOrAbstract };

// Fills `address` and `length` for `path`. False, with `address` left empty, for an empty path,
// a path with a NUL in it, or one that does not fit whole (with its terminator) in sun_path:
// a cut path would name another socket.
bool UnixAddressMake(std::string_view path, sockaddr_un& address, socklen_t& length,
                     UnixNameKind kind = UnixNameKind::kPathOnly);

}  // namespace kestrin::platform
