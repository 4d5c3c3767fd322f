// Messages between the programs over real sockets and real processes: what arrives is exactly
// the record the sender built, stamped at sending; texts are never cut; a missing or dead receiver
// is reported at once.

#include "common/mailslot_message.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "common/stamp.h"
#include "platform/run_folder.h"
#include "platform/win_error.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ChildProcess;
using testing::ScopedEnv;
using testing::TempDir;

class MailslotMessageTest : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedEnv runDir_{platform::kRunFolderEnvVar, dir_.File("run")};
};

// A plain datagram socket bound at a slot's path, which shows every datagram as it arrives.
class RawSlot {
 public:
  explicit RawSlot(const std::string& name) : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    EXPECT_EQ(platform::RunFolderEnsure(), 0u);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = platform::RunObjectPath(name);
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  // The next datagram, at most 4096 bytes; empty when none came within a few seconds.
  std::string Next() {
    timeval wait{5, 0};
    ::setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string bytes(4096, '\0');
    const ssize_t n = ::recv(fd_.Get(), bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
  }

 private:
  platform::UniqueFd fd_;
};

MailslotMessage SearchRequest() {
  MailslotMessage m{};
  MailslotCodeSet(m, "S1M0", "50");
  MailslotErrorSet(m, 87);
  m.body.pollRequest.switchId = 0x01020304;
  return m;
}

TEST_F(MailslotMessageTest, ManagerMessageArrivesWholeAndStampedAtSending) {
  RawSlot engine(kEngineSlotName);
  ChildProcess manager([](ChildProcess&) {
    MailslotMessage m = SearchRequest();
    // Whatever the caller left in the time and sender fields is replaced.
    std::memset(m.sentAt, 'X', sizeof m.sentAt);
    std::memset(m.sender, 'Z', sizeof m.sender);
    uint32_t err = 99;
    return MailslotWrite(m, &err) == 0 && err == 0 ? 0 : 1;
  });
  const std::string bytes = engine.Next();
  EXPECT_EQ(manager.Wait(), 0);
  ASSERT_EQ(bytes.size(), kMailslotMessageSize);

  for (int i = 0; i < 14; ++i) EXPECT_TRUE(bytes[i] >= '0' && bytes[i] <= '9') << i;
  const uint32_t sentAt = StampToSecondsA(bytes.data(), kStampBaseYear);
  const uint32_t now = StampNowSeconds();
  EXPECT_LE(sentAt, now);
  EXPECT_LE(now - sentAt, 60u);

  EXPECT_EQ(bytes.substr(16, 16), std::string("Kestrin-Mgr\0\0\0\0\0", 16));
  EXPECT_EQ(bytes.substr(32, 6), "S1M050");
  EXPECT_EQ(bytes.substr(42, 5), std::string("0087\0", 5));
  EXPECT_EQ(bytes.substr(52, 4), "\x04\x03\x02\x01");
  for (int i : {14, 15, 38, 39, 40, 41, 47}) EXPECT_EQ(bytes[i], '\0') << i;
  for (size_t i = 56; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], '\0') << i;
}

TEST_F(MailslotMessageTest, EngineNoticeReachesTheManagerSlotWithItsSender) {
  platform::MailslotReceiver managerSlot;
  uint32_t err = 99;
  ASSERT_EQ(MailslotCreate(MailslotOwner::kManager, managerSlot, &err), 0);
  EXPECT_EQ(err, 0u);
  ChildProcess engine([](ChildProcess&) {
    MailslotMessage m{};
    MailslotCodeSet(m, "S5M0", "60");
    for (uint32_t i = 0; i < 10; ++i) m.body.searchEnd.counters[i] = i + 1;
    uint32_t e = 0;
    return MailslotWrite(m, kManagerSlotName, &e);
  });
  MailslotMessage got;
  platform::MailslotSender from;
  ASSERT_EQ(MailslotRead(managerSlot, got, 5000, &from, &err), 0);
  EXPECT_EQ(engine.Wait(), 0);
  EXPECT_EQ(FieldText(got.sender), "Holdvane");
  EXPECT_EQ(std::string(&got.letter, 4), "S5M0");
  EXPECT_EQ(got.body.searchEnd.counters[9], 10u);
  EXPECT_TRUE(from.known);
  EXPECT_EQ(from.pid, engine.Pid());
  EXPECT_EQ(from.uid, ::geteuid());

  // Nothing more waits: a read with no wait says so and leaves the record zeroed.
  EXPECT_EQ(MailslotRead(managerSlot, got, 0, nullptr, &err), 1);
  EXPECT_EQ(err, platform::kErrorWaitTimeout);
  EXPECT_EQ(got.letter, '\0');
}

TEST_F(MailslotMessageTest, SenderNameFillsAtMostItsField) {
  RawSlot engine(kEngineSlotName);
  const struct {
    std::u16string name;
    int result;
    std::string field;  // bytes 16..31 when sent
  } cases[] = {
      {u"Kestrin-Mgr", 0, std::string("Kestrin-Mgr\0\0\0\0\0", 16)},
      {u"ABCDEFGHIJKLMNOP", 0, "ABCDEFGHIJKLMNOP"},
      {u"ABCDEFGHIJKLMNOPQ", 2, ""},
      {u"監視エンジン監視エンジン", 2, ""},  // 24 bytes in code page 932
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    const MailslotMessage m = SearchRequest();
    uint32_t err = 0;
    EXPECT_EQ(MailslotWriteAs(m, kEngineSlotName, c.name, &err), c.result);
    if (c.result != 0) {
      EXPECT_EQ(err, platform::kErrorInvalidParameter);
      continue;
    }
    const std::string bytes = engine.Next();
    ASSERT_EQ(bytes.size(), kMailslotMessageSize);
    EXPECT_EQ(bytes.substr(16, 16), c.field);
    EXPECT_EQ(bytes[32], 'S');
  }
}

TEST_F(MailslotMessageTest, NoReceiverIsReportedAtOnce) {
  uint32_t err = 0;
  EXPECT_EQ(MailslotWrite(SearchRequest(), &err), 1);
  EXPECT_NE(err, 0u);

  // A receiver that died leaves a stale socket: still "no receiver", and the next receiver takes
  // the slot over.
  ChildProcess engine([](ChildProcess& self) {
    platform::MailslotReceiver slot;
    uint32_t e = 0;
    self.Tell(MailslotCreate(MailslotOwner::kEngine, slot, &e) == 0 ? 'y' : 'n');
    self.WaitForGo();
    return 0;
  });
  ASSERT_EQ(engine.Heard(), 'y');
  platform::MailslotReceiver second;
  EXPECT_EQ(MailslotCreate(MailslotOwner::kEngine, second, &err), 1);
  EXPECT_EQ(err, platform::kErrorAlreadyExists);

  engine.Kill();
  EXPECT_EQ(MailslotWrite(SearchRequest(), &err), 1);
  EXPECT_EQ(err, platform::kErrorFileNotFound);
  EXPECT_EQ(MailslotCreate(MailslotOwner::kEngine, second, &err), 0);
  EXPECT_EQ(MailslotWrite(SearchRequest(), &err), 0);
}

TEST_F(MailslotMessageTest, ErrorFieldNeverReachesTheBody) {
  const struct {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0000"},  {87, "0087"},   {9999, "9999"},  {10061, "9999"},     {INT64_MAX, "9999"},
      {-5, "-005"}, {-999, "-999"}, {-1000, "-999"}, {INT64_MIN, "-999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    MailslotMessage m{};
    std::memset(m.errorCode, 'X', sizeof m.errorCode);
    m.body.bytes[0] = 0xAA;
    MailslotErrorSet(m, c.value);
    EXPECT_EQ(std::string(m.errorCode, 5), std::string(c.text) + '\0');
    EXPECT_EQ(m.reserved2, 0);
    EXPECT_EQ(m.body.bytes[0], 0xAA);
  }
}

TEST_F(MailslotMessageTest, TextThatDoesNotFitIsRefusedAndFieldKept) {
  const struct {
    std::string text;
    bool fits;
  } cases[] = {
      {"", true},
      {std::string(23, 'c'), true},
      {std::string(24, 'c'), false},
      {std::string(200, 'c'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    MailslotMessage m{};
    ASSERT_TRUE(SetFieldText(m.body.pollRequest.community, "public"));
    EXPECT_EQ(SetFieldText(m.body.pollRequest.community, c.text), c.fits);
    EXPECT_EQ(FieldText(m.body.pollRequest.community), c.fits ? c.text : "public");
    EXPECT_EQ(m.body.pollRequest.markerPath[0], '\0');
  }
}

}  // namespace
}  // namespace kestrin
