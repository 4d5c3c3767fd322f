// The server monitors as their files and peers see them: which settings files get a monitor, in
// which of the 75 slots, when a monitor ends, what its service check writes into the name record
// and hands to the mail, all with turns of a millisecond and real TCP peers on loopback.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/search/monitor_files.h"
#include "platform/unique_fd.h"
#include "tests/engine/search/monitor_fixture.h"
#include "tests/support/eventually.h"

namespace kestrin::testing {
namespace {

using namespace std::chrono_literals;

int SlotOf(const std::vector<uint8_t>& mac) {
  for (uint32_t n = 0; n < kMonitorSlotCount; ++n) {
    if (MonitorSlots[n].inUse.load() != 0 && std::memcmp(MonitorSlots[n].mac, mac.data(), 6) == 0) {
      return static_cast<int>(n);
    }
  }
  return -1;
}

// A TCP peer on loopback: listening, or a port that refuses.
struct TcpPeer {
  platform::UniqueFd fd;
  uint16_t port = 0;
  explicit TcpPeer(bool listening) {
    fd.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    if (listening) {
      ::listen(fd.Get(), 8);
    } else {
      fd.Reset();  // the port was free a moment ago and nobody listens on it
    }
  }
};

TEST(MonitorTextTest, ServiceStateTexts) {
  const struct {
    int service;
    uint8_t state;
    uint16_t port;
    int error;
    const char* utf8;
  } cases[] = {
      {0, kServiceUnchecked, 0, 0, " FTP    Service (--)：検証無し"},
      {1, kServiceRunning, 23, 0, " TELNET Service (23)：正常稼働"},
      {5, kServiceStopped, 8080, -10, " Use1   Service (8080)：接続エラー(-10)"},
      {7, kServiceStopped, 65535, -7, " Use3   Service (65535)：接続エラー(-7)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(ServiceStateText(c.service, c.state, c.port, c.error), platform::Utf8ToCp932(c.utf8));
  }
  // The full-width colon is the Shift_JIS pair 81 46.
  EXPECT_NE(ServiceStateText(0, kServiceUnchecked, 0, 0).find("\x81\x46"), std::string::npos);
}

TEST(MonitorFilesTest, SettingsNamesByTheirLastExtension) {
  const struct {
    const char* name;
    bool settings;
  } cases[] = {
      {"02-00-5E-10-00-01.mail.srv", true},
      {"x.SRV", true},
      {"x.Srv", true},
      {".srv", true},
      {"x.srvx", false},
      {"x.sr", false},
      {"srv", false},
      {"x.srv.bak", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMonitorSettingsName(c.name), c.settings) << c.name;
}

class MonitorSettingsTest : public MonitorFixture {};

TEST_F(MonitorSettingsTest, OnlyAWholeSwitchedOnFileWithADeviceIdCounts) {
  MonitorSettings read;
  EXPECT_EQ(MonitorSettingsRead(PathArg(devs_.File("none.mail.srv")), read),
            kMonitorSettingsMissing);
  EXPECT_EQ(MonitorSettingsRead(PathArg(Settings(Mac(1), 0x40000001)), read), kMonitorSettingsOn);
  EXPECT_EQ(read.header.deviceId, 0x40000001u);
  EXPECT_EQ(read.bytes.size(), ReadWholeFile(devs_.File(MacText(Mac(1)) + ".mail.srv")).size());
  EXPECT_EQ(MonitorSettingsRead(PathArg(Settings(Mac(2), 0x40000002, 0)), read),
            kMonitorSettingsOff);
  EXPECT_EQ(MonitorSettingsRead(PathArg(Settings(Mac(3), 0)), read), kMonitorSettingsOff);
  EXPECT_TRUE(read.bytes.empty());

  // A block length past the file's end, and a file over 10,240 bytes.
  std::string bytes = ReadWholeFile(devs_.File(MacText(Mac(1)) + ".mail.srv"));
  bytes[6] = 0x7F;  // block-2 length low byte
  bytes[2] = 0x7F;
  WriteWholeFile(devs_.File("long.mail.srv"), bytes);
  EXPECT_EQ(MonitorSettingsRead(PathArg(devs_.File("long.mail.srv")), read),
            kMonitorSettingsDamaged);
  bytes = ReadWholeFile(devs_.File(MacText(Mac(1)) + ".mail.srv"));
  bytes.resize(10241, ' ');
  WriteWholeFile(devs_.File("big.mail.srv"), bytes);
  EXPECT_EQ(MonitorSettingsRead(PathArg(devs_.File("big.mail.srv")), read),
            kMonitorSettingsDamaged);
}

class MonitorDispatchTest : public MonitorFixture {};

TEST_F(MonitorDispatchTest, SeventySixFilesForSeventyFiveSlots) {
  for (int n = 1; n <= 76; ++n) Settings(Mac(n), 0x40000000u + n);
  EXPECT_EQ(MonitorDispatch(PathArg(devs_.Path())), 75);
  EXPECT_EQ(MonitorsRunning(), 75u);
  int watched = 0;
  for (int n = 1; n <= 76; ++n) watched += SlotOf(Mac(n)) >= 0 ? 1 : 0;
  EXPECT_EQ(watched, 75);
  // The next dispatch finds no free slot and starts nothing twice.
  EXPECT_EQ(MonitorDispatch(PathArg(devs_.Path())), 0);

  // One device's settings go: its slot frees, and the next dispatch takes the 76th device.
  int left = 0;
  for (int n = 1; n <= 76; ++n) {
    if (SlotOf(Mac(n)) < 0) left = n;
  }
  ASSERT_NE(left, 0);
  const int gone = left == 1 ? 2 : 1;
  const int freed = SlotOf(Mac(gone));
  std::remove(devs_.File(MacText(Mac(gone)) + ".mail.srv").c_str());
  ASSERT_TRUE(MonitorSlotWaitFree(static_cast<uint32_t>(freed), 20s));
  EXPECT_EQ(MonitorDispatch(PathArg(devs_.Path())), 1);
  EXPECT_EQ(SlotOf(Mac(left)), freed);
  EXPECT_EQ(MonitorSlots[static_cast<size_t>(freed)].inUse.load(), 0x40000000u + left);
}

TEST_F(MonitorDispatchTest, OneMonitorPerMac) {
  // A monitor reads its device's files by the MAC's own names, whatever file it was found by.
  Settings(Mac(5), 0x40000005);
  Settings(Mac(5), 0x40000055, 1, "copy-of-five.MAIL.SRV");
  Settings(Mac(6), 0x40000006);
  EXPECT_EQ(MonitorDispatch(PathArg(devs_.Path())), 2);
  EXPECT_GE(SlotOf(Mac(5)), 0);
  EXPECT_GE(SlotOf(Mac(6)), 0);
  EXPECT_EQ(MonitorDispatch(PathArg(devs_.Path())), 0) << "a busy slot keeps its MAC to itself";
}

TEST_F(MonitorDispatchTest, FilesSwitchedOffOrNotRegularGetNoMonitor) {
  Settings(Mac(7), 0x40000007, 0);
  Settings(Mac(8), 0);
  TempDir elsewhere;
  const std::vector<uint8_t> outside = Mac(9);
  DeviceMailSettings s{};
  s.header.present = 1;
  s.header.deviceId = 0x40000009;
  std::memcpy(s.header.mac, outside.data(), 6);
  ASSERT_EQ(DeviceMailSettingsWrite(PathArg(elsewhere.File("x.mail.srv")), s, nullptr), 0);
  ASSERT_EQ(::symlink(elsewhere.File("x.mail.srv").c_str(), devs_.File("link.mail.srv").c_str()),
            0);
  ASSERT_EQ(::mkfifo(devs_.File("fifo.mail.srv").c_str(), 0660), 0);
  ASSERT_EQ(::mkdir(devs_.File("folder.srv").c_str(), 0770), 0);
  EXPECT_EQ(MonitorDispatch(PathArg(devs_.Path())), 0);
  EXPECT_EQ(MonitorsRunning(), 0u);
}

TEST_F(MonitorDispatchTest, AMonitorEndsAtItsNextRereadOnceItsSettingsGo) {
  const std::string path = Settings(Mac(10), 0x4000000A);
  ASSERT_EQ(MonitorDispatch(PathArg(devs_.Path())), 1);
  const int slot = SlotOf(Mac(10));
  ASSERT_GE(slot, 0);
  // Past its first reread, so that it runs on its own rhythm.
  ASSERT_TRUE(Eventually([&] { return MonitorSlots[slot].turns.load() > 4; }));
  const uint32_t turnWhenGone = MonitorSlots[slot].turns.load();
  std::remove(path.c_str());
  ASSERT_TRUE(MonitorSlotWaitFree(static_cast<uint32_t>(slot), 20s));
  EXPECT_LE(MonitorSlots[slot].turns.load() - turnWhenGone, 5u) << "rereads come every 5 turns";
}

TEST_F(MonitorDispatchTest, AMonitorEndsWhenItsSettingsAreSwitchedOff) {
  Settings(Mac(11), 0x4000000B);
  ASSERT_EQ(MonitorDispatch(PathArg(devs_.Path())), 1);
  const int slot = SlotOf(Mac(11));
  ASSERT_GE(slot, 0);
  Settings(Mac(11), 0x4000000B, 0);
  EXPECT_TRUE(MonitorSlotWaitFree(static_cast<uint32_t>(slot), 20s));
}

// A server whose services are checked every 5 minutes, that is every 300 turns.
DeviceNameRecord ServerRecord(uint16_t openPort, uint16_t closedPort) {
  DeviceNameRecord r{};
  r.serverFlags = 0x03;
  r.mailOnScanFailure = 1;
  r.probeFtp = 1;
  r.portFtp = openPort;
  r.probeHttp = 1;
  r.portHttp = closedPort;
  r.probeSmtp = 0;  // not enabled: not tried
  r.portSmtp = openPort;
  r.probeUser[0] = 1;
  r.portUser[0] = 0;  // no port: not tried
  r.stateSmtp = 7;    // stays as it is
  r.serverScanMinutes = 5;
  r.resourceScanMinutes = 0;
  std::strcpy(r.netbiosName, "FILESRV");
  std::strcpy(r.administratorName, "before");
  return r;
}

TEST_F(MonitorDispatchTest, ServiceCheckWritesItsStatesOnlyAndMailsTheFailure) {
  TcpPeer open(true);
  TcpPeer closed(false);
  // A peer whose queue is full: the monitor's connection waits there until the probe gives up,
  // and meanwhile the manager saves the record.
  TcpPeer busy(true);
  ::listen(busy.fd.Get(), 0);
  platform::UniqueFd filler(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(busy.port);
  ASSERT_EQ(::connect(filler.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);

  const std::vector<uint8_t> mac = Mac(12);
  DeviceNameRecord record = ServerRecord(open.port, closed.port);
  record.probePop3 = 1;
  record.portPop3 = busy.port;
  const std::string name = Name(mac, record);
  Settings(mac, 0x4000000C);

  // Once the monitor has reached the first service, it has read the record for the last time
  // before it writes its states: the manager saves the administrator's name now.
  std::thread manager([&] {
    platform::UniqueFd accepted(::accept(open.fd.Get(), nullptr, nullptr));
    DeviceNameRecord changed = ReadName(name);
    std::strcpy(changed.administratorName, "after");
    changed.warnCpuPercent = 42;
    WriteWholeFile(name, std::string(reinterpret_cast<const char*>(&changed), sizeof changed));
  });
  ASSERT_EQ(MonitorDispatch(PathArg(devs_.Path())), 1);
  ASSERT_TRUE(Eventually([] { return !Mails().empty(); }));
  manager.join();

  const DeviceNameRecord r = ReadName(name);
  EXPECT_EQ(r.stateFtp, kServiceRunning);
  EXPECT_EQ(r.stateHttp, kServiceStopped);
  EXPECT_EQ(r.statePop3, kServiceStopped);
  EXPECT_EQ(r.stateSmtp, 7);
  EXPECT_EQ(r.stateUser[0], kServiceUnchecked);
  EXPECT_STREQ(r.administratorName, "after");
  EXPECT_EQ(r.warnCpuPercent, 42);

  const MailSeen mail = Mails()[0];
  EXPECT_EQ(mail.kind, "server");
  EXPECT_EQ(mail.hostText, "FILESRV");
  EXPECT_EQ(mail.settings, ReadWholeFile(devs_.File(MacText(mac) + ".mail.srv")));
  ASSERT_EQ(mail.lines.size(), 8u);
  const auto line = [](int service, uint16_t port, const std::string& rest) {
    return platform::Utf8ToCp932(std::string(" ") + kMonitorServiceNames[service] +
                                 std::string(6 - std::strlen(kMonitorServiceNames[service]), ' ') +
                                 " Service (" + std::to_string(port) + ")" + rest);
  };
  EXPECT_EQ(mail.lines[0], line(0, open.port, "：正常稼働"));
  EXPECT_EQ(mail.lines[4], line(4, closed.port, "：接続エラー(-10)"));
  EXPECT_EQ(mail.lines[3], line(3, busy.port, "：接続エラー(-7)"));
  EXPECT_EQ(mail.lines[2], platform::Utf8ToCp932(" SMTP   Service (--)：検証無し"));
}

TEST_F(MonitorDispatchTest, NoServiceMonitoringWithoutBothFlagsOrWithIntervalZero) {
  TcpPeer closed(false);
  DeviceNameRecord flagOff = ServerRecord(closed.port, closed.port);
  flagOff.serverFlags = 0x01;
  DeviceNameRecord intervalZero = ServerRecord(closed.port, closed.port);
  intervalZero.serverScanMinutes = 0;
  const std::string a = Name(Mac(13), flagOff);
  const std::string b = Name(Mac(14), intervalZero);
  Settings(Mac(13), 0x4000000D);
  Settings(Mac(14), 0x4000000E);
  ASSERT_EQ(MonitorDispatch(PathArg(devs_.Path())), 2);
  const int slotA = SlotOf(Mac(13));
  const int slotB = SlotOf(Mac(14));
  // Well past the 300 turns of a check.
  ASSERT_TRUE(Eventually([&] {
    return MonitorSlots[slotA].turns.load() > 700 && MonitorSlots[slotB].turns.load() > 700;
  }));
  EXPECT_TRUE(Mails().empty());
  EXPECT_EQ(ReadName(a).stateFtp, kServiceUnchecked);
  EXPECT_EQ(ReadName(b).stateFtp, kServiceUnchecked);
}

}  // namespace
}  // namespace kestrin::testing
