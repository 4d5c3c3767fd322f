#pragma once
// Mailslots: one-way channels of whole messages of one fixed size, on local datagram sockets.
//
// The receiver binds a socket file (mode 0660 under the creation policy: the file's mode and
// group are the access check, since connecting needs write access to it). Every datagram that is
// not exactly the slot's message size is dropped on arrival, so a reader only ever sees whole
// messages. The receiver learns each sender's process, user and group from the kernel.
//
// A sender connects, sends without blocking and, while the receiver's queue is full, waits for
// room up to a bounded time; then it gives up rather than hang. A slot with no receiver (no file,
// or a file that nobody is bound to) is "no receiver": error 2, at once.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/unique_fd.h"

namespace kestrin::platform {

// How long a send waits for room in a full queue before it fails.
inline constexpr int kMailslotSendWaitMs = 1000;

// Who sent a message, as the kernel tells it.
struct MailslotSender {
  pid_t pid = 0;
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
  bool known = false;
};

class MailslotReceiver {
 public:
  MailslotReceiver() = default;
  ~MailslotReceiver() { Close(); }
  MailslotReceiver(const MailslotReceiver&) = delete;
  MailslotReceiver& operator=(const MailslotReceiver&) = delete;

  // Binds the slot at `path` for messages of `messageSize` bytes. A socket file already at the
  // path is taken over only when no receiver answers on it (left by a receiver that died).
  // Returns 0, kErrorAlreadyExists (183) when a live receiver holds the path or something other
  // than a socket lies there, or another Windows error (123 for a path too long for a socket).
  // Callers hold their program's single-instance mutex first, so that two starting programs
  // never take over the same stale file at once.
  uint32_t Create(const std::string& path, size_t messageSize);

  // Closes the socket and removes its file, when the file is still this receiver's.
  void Close();
  bool Valid() const { return fd_.Valid(); }

  // The descriptor to poll for POLLIN. Readable can still mean "nothing": a datagram of the wrong
  // size is only dropped when Peek or Read meets it.
  int Fd() const { return fd_.Get(); }

  // Whether a message waits. Datagrams of the wrong size at the head of the queue are dropped on
  // the way. Returns 0 with `nextSize` the waiting message's size (0 when none), or the error.
  uint32_t Peek(size_t& nextSize);

  // Reads one message into `buffer` (messageSize bytes), waiting up to timeoutMs (0: no wait;
  // -1: without end). The buffer is zeroed first. Returns 0 with the message and, when `from` is
  // given, its sender; kErrorWaitTimeout (258) when none came in time; or another error.
  uint32_t Read(void* buffer, int timeoutMs, MailslotSender* from = nullptr);

 private:
  UniqueFd fd_;
  size_t messageSize_ = 0;
  std::string path_;
  dev_t boundDevice_ = 0;
  ino_t boundInode_ = 0;
};

// Where a send stopped.
enum class MailslotSendResult {
  kSent,
  kNoReceiver,  // the slot could not be reached (opening failed): error 2, 3, 5 or 123
  kWriteFailed  // reached, but the message was not delivered (a full queue past the wait: 1460)
};

// Sends `size` bytes as one message to the slot at `path`, waiting at most waitMs for room.
// `winError` receives the Windows error (0 when sent); it is also the thread's last error.
MailslotSendResult MailslotSend(const std::string& path, const void* data, size_t size,
                                uint32_t& winError, int waitMs = kMailslotSendWaitMs);

}  // namespace kestrin::platform
