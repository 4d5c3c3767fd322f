#pragma once
// Route netlink (NETLINK_ROUTE) requests of the calling thread's network namespace: whole-table
// dumps and single requests that the kernel acknowledges. Used in place of the IP helper's
// table reads and deletes.

#include <linux/netlink.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/unique_fd.h"

namespace kestrin::platform {

class NetlinkSocket {
 public:
  // Opens the socket. Returns 0 or the Windows error.
  uint32_t Open();

  // Dumps a table: sends `request` (its header's length, type and the family body filled in by
  // the caller; flags, sequence and port are set here) and hands every answer message to `take`.
  // A dump that the kernel marks as interrupted by a change is started again, at most three
  // times in all. Returns 0, or the Windows error of a failed send, receive or kernel answer.
  uint32_t Dump(nlmsghdr* request, const std::function<void(const nlmsghdr&)>& take);

  // Sends one request and waits for the kernel's acknowledgement. Returns 0, or the Windows error
  // of the errno the kernel answered (a missing entry is 2).
  uint32_t Request(nlmsghdr* request);

  // Asks for one entry: sends `request` (filled in as for Dump) and hands the kernel's one answer
  // message to `take`. Returns 0, or the Windows error of a failed send or receive or of the errno
  // the kernel answered (a missing entry is 2).
  uint32_t Get(nlmsghdr* request, const std::function<void(const nlmsghdr&)>& take);

 private:
  // Receives the answers to sequence `sequence` until the end of a dump (or the acknowledgement)
  // and passes them to `take`. `interrupted` tells whether the kernel flagged the dump.
  uint32_t Receive(uint32_t sequence, const std::function<void(const nlmsghdr&)>& take,
                   bool& interrupted);

  UniqueFd fd_;
  uint32_t sequence_ = 0;
};

// The attributes that follow a message's fixed body of `bodySize` bytes, handed one by one to
// `take` (type, data, length). Stops at the first malformed attribute.
void NetlinkAttributes(const nlmsghdr& message, size_t bodySize,
                       const std::function<void(uint16_t, const void*, size_t)>& take);

}  // namespace kestrin::platform
