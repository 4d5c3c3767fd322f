// Mailslots between real processes and threads: whole messages only, "no receiver" at once, a
// stale socket file taken over while a live one is not, senders that never hang, and the sender's
// identity as the kernel reports it.

#include "platform/mailslot.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/creation_policy.h"
#include "platform/win_error.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace kestrin::platform {
namespace {

using testing::ChildProcess;
using testing::FileExists;
using testing::TempDir;

constexpr size_t kSize = 344;
using Message = std::array<unsigned char, kSize>;

Message Filled(unsigned char value) {
  Message m;
  m.fill(value);
  return m;
}

// Sends raw bytes as one datagram, bypassing the mailslot layer, as any local program could.
void SendRaw(const std::string& path, const void* data, size_t size) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(
      ::sendto(fd.Get(), data, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
      static_cast<ssize_t>(size));
}

class MailslotTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string path_ = dir_.File("Kestrin_engine");
};

TEST_F(MailslotTest, MessageFromAnotherProcessArrivesWholeWithItsSender) {
  MailslotReceiver slot;
  ASSERT_EQ(slot.Create(path_, kSize), 0u);
  ChildProcess child([&](ChildProcess&) {
    const Message m = Filled(0x5A);
    uint32_t err = 0;
    return MailslotSend(path_, m.data(), m.size(), err) == MailslotSendResult::kSent ? 0 : 1;
  });
  Message got = Filled(0xEE);
  MailslotSender from;
  ASSERT_EQ(slot.Read(got.data(), 5000, &from), 0u);
  EXPECT_EQ(got, Filled(0x5A));
  EXPECT_TRUE(from.known);
  EXPECT_EQ(from.pid, child.Pid());
  EXPECT_EQ(from.uid, ::geteuid());
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(MailslotTest, ReadWithoutMessageTimesOutAndLeavesBufferZeroed) {
  MailslotReceiver slot;
  ASSERT_EQ(slot.Create(path_, kSize), 0u);
  size_t next = 99;
  EXPECT_EQ(slot.Peek(next), 0u);
  EXPECT_EQ(next, 0u);
  for (int timeout : {0, 30}) {
    SCOPED_TRACE(timeout);
    Message got = Filled(0xEE);
    EXPECT_EQ(slot.Read(got.data(), timeout), kErrorWaitTimeout);
    EXPECT_EQ(got, Filled(0));
  }
}

TEST_F(MailslotTest, DatagramsOfTheWrongSizeAreDropped) {
  MailslotReceiver slot;
  ASSERT_EQ(slot.Create(path_, kSize), 0u);
  const std::vector<unsigned char> longer(kSize + 1, 0x11);
  const std::vector<unsigned char> shorter(kSize - 1, 0x22);
  SendRaw(path_, longer.data(), longer.size());
  SendRaw(path_, shorter.data(), shorter.size());
  SendRaw(path_, "", 0);
  const Message good = Filled(0x33);
  SendRaw(path_, good.data(), good.size());
  SendRaw(path_, shorter.data(), shorter.size());

  size_t next = 0;
  ASSERT_EQ(slot.Peek(next), 0u);
  EXPECT_EQ(next, kSize);
  Message got;
  ASSERT_EQ(slot.Read(got.data(), 0), 0u);
  EXPECT_EQ(got, good);
  EXPECT_EQ(slot.Read(got.data(), 0), kErrorWaitTimeout);
  EXPECT_EQ(got, Filled(0));
}

TEST_F(MailslotTest, SendWithoutReceiverFailsAtOnce) {
  const Message m = Filled(1);
  uint32_t err = 99;
  EXPECT_EQ(MailslotSend(path_, m.data(), m.size(), err), MailslotSendResult::kNoReceiver);
  EXPECT_EQ(err, kErrorFileNotFound);
  EXPECT_EQ(MailslotSend(dir_.File("no/such/folder"), m.data(), m.size(), err),
            MailslotSendResult::kNoReceiver);
  EXPECT_EQ(err, kErrorPathNotFound);
}

TEST_F(MailslotTest, StaleSocketFileMeansNoReceiverAndIsTakenOver) {
  // A receiver that dies leaves its socket file behind.
  ChildProcess child([&](ChildProcess& self) {
    MailslotReceiver slot;
    if (slot.Create(path_, kSize) != 0) return 1;
    self.Tell();
    self.WaitForGo();
    return 0;
  });
  ASSERT_EQ(child.Heard(), 'y');

  // While it lives, a second receiver is refused and the first keeps its file.
  MailslotReceiver second;
  EXPECT_EQ(second.Create(path_, kSize), kErrorAlreadyExists);
  EXPECT_FALSE(second.Valid());
  const Message m = Filled(7);
  uint32_t err = 0;
  EXPECT_EQ(MailslotSend(path_, m.data(), m.size(), err), MailslotSendResult::kSent);

  child.Kill();
  ASSERT_TRUE(FileExists(path_));
  EXPECT_EQ(MailslotSend(path_, m.data(), m.size(), err), MailslotSendResult::kNoReceiver);
  EXPECT_EQ(err, kErrorFileNotFound);

  ASSERT_EQ(second.Create(path_, kSize), 0u);
  EXPECT_EQ(MailslotSend(path_, m.data(), m.size(), err), MailslotSendResult::kSent);
  Message got;
  EXPECT_EQ(second.Read(got.data(), 1000), 0u);
  EXPECT_EQ(got, m);
}

TEST_F(MailslotTest, SomethingOtherThanASocketIsNeverTakenOver) {
  testing::WriteWholeFile(path_, "data");
  MailslotReceiver slot;
  EXPECT_EQ(slot.Create(path_, kSize), kErrorAlreadyExists);
  EXPECT_EQ(testing::ReadWholeFile(path_), "data");
}

TEST_F(MailslotTest, CloseRemovesOnlyItsOwnSocketFile) {
  {
    MailslotReceiver slot;
    ASSERT_EQ(slot.Create(path_, kSize), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, kSharedFileMode);
  }
  EXPECT_FALSE(FileExists(path_));

  MailslotReceiver first;
  ASSERT_EQ(first.Create(path_, kSize), 0u);
  ASSERT_EQ(::unlink(path_.c_str()), 0);  // as if taken over by a newer receiver
  MailslotReceiver newer;
  ASSERT_EQ(newer.Create(path_, kSize), 0u);
  first.Close();
  EXPECT_TRUE(FileExists(path_));
}

// Eight senders queue behind one reader that pauses after each message; a sender that finds the
// queue full waits for room. On a loaded machine one of them may wait its turn longer than the
// second a sender is given by default, so here every wait, the reader's too, may last a minute,
// which only a hang reaches.
TEST_F(MailslotTest, ManySendersAgainstASlowReaderLoseNothing) {
  constexpr int kWaitMs = 60'000;
  MailslotReceiver slot;
  ASSERT_EQ(slot.Create(path_, kSize), 0u);
  constexpr int kThreads = 8;
  constexpr int kPerThread = 100;
  std::atomic<int> failures{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Each message is its sender and number, repeated over the whole message.
        Message m;
        for (size_t b = 0; b < kSize; b += 2) {
          m[b] = static_cast<unsigned char>(t);
          m[b + 1] = static_cast<unsigned char>(i);
        }
        uint32_t err = 0;
        if (MailslotSend(path_, m.data(), m.size(), err, kWaitMs) != MailslotSendResult::kSent) {
          ++failures;
        }
      }
    });
  }
  std::set<std::pair<int, int>> seen;
  int torn = 0;
  while (static_cast<int>(seen.size()) < kThreads * kPerThread) {
    Message got;
    if (slot.Read(got.data(), kWaitMs) != 0) break;
    for (size_t b = 2; b < kSize; ++b) torn += got[b] != got[b % 2];
    seen.insert({got[0], got[1]});
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  for (auto& s : senders) s.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kPerThread));
}

TEST_F(MailslotTest, SenderToAReaderThatNeverReadsGivesUp) {
  MailslotReceiver slot;
  ASSERT_EQ(slot.Create(path_, kSize), 0u);
  const Message m = Filled(9);
  uint32_t err = 0;
  MailslotSendResult result = MailslotSendResult::kSent;
  int sent = 0;
  // The kernel queues a handful of datagrams; past that each send waits its bound and fails.
  while (sent < 100000) {
    result = MailslotSend(path_, m.data(), m.size(), err, 20);
    if (result != MailslotSendResult::kSent) break;
    ++sent;
  }
  EXPECT_GT(sent, 0);
  EXPECT_EQ(result, MailslotSendResult::kWriteFailed);
  EXPECT_EQ(err, kErrorTimeout);
  // Whatever was accepted is still there, whole.
  Message got;
  EXPECT_EQ(slot.Read(got.data(), 0), 0u);
  EXPECT_EQ(got, m);
}

// Only the owner and the shared group may send: the socket file's mode and group are the check,
// and the receiver sees who the sender really is.
TEST_F(MailslotTest, SocketModeAndGroupDecideWhoMaySend) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t kOther = 65534;
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  struct GroupReset {
    ~GroupReset() { ResetSharedGroupForTest(); }
  } groupReset;
  auto sendAsOther = [&](uint32_t& err) {
    ChildProcess child([&](ChildProcess&) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kOther) != 0 || ::setuid(kOther) != 0) {
        return 10;
      }
      const Message m = Filled(4);
      uint32_t e = 0;
      const auto r = MailslotSend(path_, m.data(), m.size(), e);
      return r == MailslotSendResult::kSent ? 0 : static_cast<int>(e);
    });
    err = static_cast<uint32_t>(child.Wait());
  };

  {
    SetSharedGroupForTest(std::nullopt);
    MailslotReceiver slot;
    ASSERT_EQ(slot.Create(path_, kSize), 0u);
    uint32_t err = 0;
    sendAsOther(err);
    EXPECT_EQ(err, kErrorAccessDenied);
  }
  {
    SetSharedGroupForTest(kOther);
    MailslotReceiver slot;
    ASSERT_EQ(slot.Create(path_, kSize), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, kOther);
    uint32_t err = 1;
    sendAsOther(err);
    EXPECT_EQ(err, 0u);
    Message got;
    MailslotSender from;
    ASSERT_EQ(slot.Read(got.data(), 1000, &from), 0u);
    EXPECT_TRUE(from.known);
    EXPECT_EQ(from.uid, kOther);
  }
}

TEST_F(MailslotTest, PathTooLongForASocketIsRefused) {
  const std::string longPath = dir_.Path() + "/" + std::string(120, 'x');
  MailslotReceiver slot;
  EXPECT_EQ(slot.Create(longPath, kSize), kErrorInvalidName);
  uint32_t err = 0;
  const Message m = Filled(1);
  EXPECT_EQ(MailslotSend(longPath, m.data(), m.size(), err), MailslotSendResult::kNoReceiver);
  EXPECT_EQ(err, kErrorInvalidName);
}

}  // namespace
}  // namespace kestrin::platform
