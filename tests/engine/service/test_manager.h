#pragma once
// Stand-ins for the engine's peers in tests. TestManager plays the manager: it holds the manager's
// single-instance mutex, reads the manager's slot ("Kestrin_gui") and the outside component's slot
// ("Kestrin_wmi"), and sends requests to the engine as the manager does. Everything lives in the
// run folder that $KESTRIN_RUN_DIR names when the object is made.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/mailslot_message.h"
#include "platform/mailslot.h"
#include "platform/named_mutex.h"
#include "platform/unique_fd.h"

namespace kestrin::testing {

// Bytes 32..37 of a message (code and result) as text, a NUL shown as '.': "S1M050", "E1....".
std::string CodeOf(const MailslotMessage& message);

// A request with the four code bytes and the two result bytes of `code` ("S1M0", "S3T091"), every
// other byte 0.
MailslotMessage Request(std::string_view code);

// Sends raw bytes as one datagram to the engine's slot. Returns the send's Windows error.
uint32_t SendRawToEngine(const void* data, size_t size);

// Opens the engine's slot to user and group 65534 ("nobody"): the folders on the way may be
// entered and the socket's mode lets anybody send, so that only the engine's own check of the
// sender remains. Needs root.
void EngineSlotOpenToAll(const std::string& tempFolder);

// Sends `request` to the engine's slot from a child process running as user and group 65534,
// outside every supplementary group. Returns true when the datagram went out. Needs root.
bool SendAsNobody(const MailslotMessage& request);

// How a child process sends: as the test's user or, with root, as user and group 65534 outside
// every supplementary group; how many requests (0: no bound) and for how long (0: no bound).
struct ChildSend {
  bool asNobody = false;
  size_t count = 0;
  std::chrono::milliseconds duration{0};
};

// Sends `requests` over and over, in order, from a child process, which the engine tells from
// itself (its own requests have no log budget), until `how` says; returns how many went out, or
// -1 when the child failed.
long SendFromChild(const std::vector<MailslotMessage>& requests, const ChildSend& how);

// Writes what the manager's first start writes beside an installation that has none (its settings
// record and its mail and history-deletion settings), through the manager's own load, in the
// folders of a test's own. Returns true when the load wrote a new settings record.
bool ManagerFirstStart(const std::string& install, const std::string& project,
                       const std::string& log);

class TestManager {
 public:
  // Binds both slots; holds the mutex unless `present` is false.
  explicit TestManager(bool present = true);

  bool Present() const { return mutex_.Held(); }
  void Leave() { mutex_.Release(); }
  bool Enter();

  // Sends a request to the engine's slot, signed as the manager signs. Returns MailslotWrite's
  // result (0 sent).
  int Send(const MailslotMessage& request);
  int Send(std::string_view code) { return Send(Request(code)); }

  // The next message on the manager's slot, waiting up to `wait`.
  std::optional<MailslotMessage> Next(std::chrono::milliseconds wait = std::chrono::seconds(20));
  // The next message on the outside component's slot.
  std::optional<MailslotMessage> NextOutside(
      std::chrono::milliseconds wait = std::chrono::seconds(20));

  // CodeOf the next message, or "none" when none came in time.
  std::string NextCode(std::chrono::milliseconds wait = std::chrono::seconds(20));
  std::string NextOutsideCode(std::chrono::milliseconds wait = std::chrono::seconds(20));

  // Throws away whatever waits on both slots.
  void Drain();

  // Sends "I1" and returns the codes of everything that comes before its reply, each followed
  // by a space; the reply itself ends the wait. The engine answers in order, so this shows what
  // the requests sent before it answered (nothing, for a request without a reply).
  std::string UntilStateReply();

 private:
  platform::NamedMutex mutex_;
  platform::MailslotReceiver slot_;
  platform::MailslotReceiver outside_;
};

// Plays systemd's side of $NOTIFY_SOCKET: a datagram socket at `path` read by a thread of its own
// (the kernel queues only a few datagrams, and a full queue would hold the engine up), keeping
// every message received.
class NotifyListener {
 public:
  explicit NotifyListener(const std::string& path);
  ~NotifyListener();
  NotifyListener(const NotifyListener&) = delete;
  NotifyListener& operator=(const NotifyListener&) = delete;

  const std::string& Path() const { return path_; }
  // The "STATUS=" values of the messages received so far, in order, and forgets them.
  std::vector<std::string> TakeStates();
  // Waits up to `wait` for a message that holds `line` ("READY=1"). Returns whether one came; the
  // messages stay.
  bool WaitFor(const std::string& line, std::chrono::milliseconds wait = std::chrono::seconds(20));
  // Waits until every message sent to the socket before the call has been received: the kernel
  // keeps a socket's datagrams in order, so a message of our own sent now comes after them.
  bool Sync();

 private:
  void Run();

  std::string path_;
  platform::UniqueFd fd_;
  platform::UniqueFd wake_;
  std::mutex lock_;  // guards messages_
  std::condition_variable arrived_;
  std::vector<std::string> messages_;
  std::thread reader_;
  int syncs_ = 0;
};

}  // namespace kestrin::testing
