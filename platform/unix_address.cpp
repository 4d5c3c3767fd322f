#include "platform/unix_address.h"

#include <cstddef>
#include <cstring>

namespace kestrin::platform {

bool UnixAddressMake(std::string_view path, sockaddr_un& address, socklen_t& length,
                     UnixNameKind kind) {
  address = {};
  address.sun_family = AF_UNIX;
  length = 0;
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  constexpr size_t kHead = offsetof(sockaddr_un, sun_path);
  if (kind == UnixNameKind::kPathOrAbstract && path[0] == '@') {
    // An abstract name: a leading NUL, then the name's bytes, no terminator.
    if (path.size() > sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + 1, path.data() + 1, path.size() - 1);
    length = static_cast<socklen_t>(kHead + path.size());
    return true;
  }
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  length = static_cast<socklen_t>(kHead + path.size() + 1);
  return true;
}

}  // namespace kestrin::platform
