// The receiver of client disk reports over UDP on loopback: which datagrams it takes, the codes
// and files of those it takes, and the port from the configuration.
#include "engine/report/client_report_receiver.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/device_list_record.h"
#include "engine/report/client_report_datagram.h"
#include "engine/report/client_report_thread.h"
#include "platform/codepage.h"
#include "platform/socket_error.h"
#include "tests/engine/report/client_report_builder.h"
#include "tests/engine/report/client_report_fixture.h"
#include "tests/support/scoped_env.h"

namespace kestrin {
namespace {

using testing::ClientDatagram;
using testing::PutU32;
using testing::ReadWholeFile;

// The codes of the reports the workers finished.
class FinishedReports {
 public:
  void Add(int code) {
    std::lock_guard lock(mutex_);
    codes_.push_back(code);
    changed_.notify_all();
  }
  // The code of report number `n` (from 0), once it is finished; nothing after 10 s.
  std::optional<int> Wait(size_t n) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return codes_.size() > n; })) {
      return std::nullopt;
    }
    return codes_[n];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> codes_;
};

class ClientReportReceiverTest : public testing::ClientReportTest {
 protected:
  void SetUp() override {
    ClientReportTest::SetUp();
    port_ = testing::FreeUdpPort();
    ASSERT_NE(port_, 0);
  }

  void Open() { ASSERT_EQ(receiver_.Open(port_), 0u); }

  // Sends the datagram to the receiver's port on 127.0.0.1 and lets the receiver take what
  // arrived. Returns the number of datagrams it handed to the workers.
  size_t Deliver(const std::vector<uint8_t>& datagram) {
    EXPECT_EQ(testing::SendToLoopback(port_, datagram), static_cast<ssize_t>(datagram.size()));
    pollfd wait{receiver_.Fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 10000), 1);
    return receiver_.Receive();
  }

  uint16_t port_ = 0;
  FinishedReports finished_;
  ClientReportReceiver receiver_{ClientReport_Thread,
                                 [this](std::string_view, int code) { finished_.Add(code); }};
};

// The parts of most reports here.
std::array<std::string, 7> HostParts() {
  return {"C:\\1,2,3\r\nPC-01[--]taro\r\n",
          "F0,F1,F2,F3,F4,F5,F6,F7,F8,F9,F10,F11,F12,F13,F14,F15,1.2.3",
          "G0,G1,G2,G3",
          "H0:H1:x",
          "DISK-A/////DISK-B",
          "PRN",
          "ETC"};
}

// The datagram of `parts` with part 1 filled so that it has `size` bytes.
std::vector<uint8_t> Sized(size_t size, std::array<std::string, 7> parts = HostParts(),
                           std::string_view mac = testing::kClientMac) {
  size_t used = 104;
  for (const std::string& part : parts) used += part.size();
  parts[0] += std::string(size - used, 'z');
  return ClientDatagram(parts, mac);
}

TEST_F(ClientReportReceiverTest, BadDatagramsLeaveNoFiles) {
  Open();
  struct Case {
    const char* what;
    std::vector<uint8_t> datagram;
    std::optional<int> code;  // nothing: dropped by the receiver
  };
  std::vector<Case> cases;
  cases.push_back({"512 bytes", Sized(512), std::nullopt});
  {
    auto d = Sized(600);
    PutU32(d, 68, 601);
    cases.push_back({"size other than its total field", d, std::nullopt});
  }
  {
    auto d = Sized(kClientReportLargest + 1);
    cases.push_back({"longer than the buffer", d, std::nullopt});
  }
  {
    auto d = Sized(600);
    PutU32(d, 96, 4);  // part 7 claims one byte more than it has
    cases.push_back({"parts that do not add up to the total", d, kClientReportTotalWrong});
  }
  {
    auto parts = HostParts();
    parts[3].clear();
    cases.push_back({"a zero part", Sized(600, parts), kClientReportPartEmpty});
  }
  // Checked before it is queued, so that made-up host texts take no place.
  cases.push_back({"':' in the MAC", Sized(600, HostParts(), "00:1C:14:AB:CD:EF"), std::nullopt});
  {
    std::array<std::string, 7> parts = {"C:\\1\r\nPC[--]u\r\n" + std::string(63, 'z'),
                                        "F",
                                        "G",
                                        "H",
                                        "D/////",
                                        std::string(400, 'p'),
                                        ""};
    cases.push_back(
        {"part 1 short after line 2", ClientDatagram(parts), kClientReportPartOneShort});
  }
  size_t started = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t handed = Deliver(c.datagram);
    EXPECT_EQ(handed, c.code ? 1u : 0u);
    if (handed == 1) {
      EXPECT_EQ(finished_.Wait(started++), c.code);
    }
    EXPECT_EQ(AllPaths(), (std::set<std::string>{"Project", "Project/Smart"}));
  }
}

TEST_F(ClientReportReceiverTest, LineTwoWithoutHostTextsIsStoredWithCodeFour) {
  Open();
  std::array<std::string, 7> parts = {
      "C:\\1\r\nno separator\r\n" + std::string(500, 'z'), "F", "G", "H", "D/////", "", ""};
  ASSERT_EQ(Deliver(ClientDatagram(parts)), 1u);
  EXPECT_EQ(finished_.Wait(0), kClientReportHostTextsBad);
  EXPECT_EQ(ReadWholeFile(Host("Smart_Post.info")),
            "F\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nH\r\nG\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
            "\r\n\r\n\r\n\r\n");
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hddl.info")), "D");
}

TEST_F(ClientReportReceiverTest, TheSmallestDatagramIsStored) {
  Open();
  const auto datagram = Sized(513);
  ASSERT_EQ(datagram.size(), 513u);
  ASSERT_EQ(Deliver(datagram), 1u);
  ASSERT_EQ(finished_.Wait(0), kClientReportStored);

  EXPECT_EQ(ReadWholeFile(Host("Smart_Post.info")),
            "F0\r\nF1\r\nF3\r\nF2\r\nF5\r\nF8\r\nF6\r\nF9\r\nF10\r\nPC-01\r\ntaro\r\nH0\r\nG0\r\n"
            "G1\r\nG2\r\nF7\r\nH1:x\r\nF11\r\nF12\r\nF13\r\nF14\r\nF15\r\n1,2,3\r\n");
  // Part 1 is too short for a drive section: the name stands alone, and no drive folder is made.
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hddl.info")), "DISK-A");
  EXPECT_EQ(ReadWholeFile(Host("Smart_Prin.list")), "PRN");
  EXPECT_EQ(ReadWholeFile(Host("Smart_Etc1.info")), "ETC");
  const std::string time = ReadWholeFile(Host("Smart_Post.time"));
  ASSERT_EQ(time.size(), 21u);
  for (size_t i = 0; i < 19; ++i) {
    const char expected = i == 4 || i == 7 ? '/' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : 'd';
    if (expected == 'd') {
      EXPECT_TRUE(time[i] >= '0' && time[i] <= '9') << time;
    } else {
      EXPECT_EQ(time[i], expected) << time;
    }
  }
  EXPECT_EQ(time.substr(19), "\r\n");
  const std::string host = "Project/Smart/00-1C-14-AB-CD-EF";
  EXPECT_EQ(AllPaths(),
            (std::set<std::string>{"Project", "Project/Smart", host, host + "/Smart_Post.time",
                                   host + "/Smart_Post.info", host + "/Smart_Hddl.info",
                                   host + "/Smart_Prin.list", host + "/Smart_Etc1.info"}));
}

// One client floods the port (a report every 0.5 ms) while 20 others, each from its own address,
// report once each: each of the 20 is stored all the same, since the flood holds one waiting place
// and one worker.
TEST_F(ClientReportReceiverTest, AFloodingClientLeavesTheOthersTheirTurn) {
  Open();
  const auto report = [](const std::string& mac) {
    const std::string block = testing::SmartBlock(1, 0, 30, {{0x05, 100, 100, 36, {1, 0, 0, 0}}});
    return ClientDatagram(
        {testing::DriveSection("C:\\1,2,3", "PC-01[--]taro",
                               testing::StatusLine("2024/05/06 07:08:09", "GOOD"), block),
         "F0,F1", "G0", "H0:H1", "DISK/////", "", ""},
        mac);
  };
  std::atomic<bool> stop{false};
  // The report worker's loop: take the datagrams as soon as they come.
  std::thread receiving([&] {
    while (!stop) {
      pollfd wait{receiver_.Fd(), POLLIN, 0};
      if (::poll(&wait, 1, 50) > 0) receiver_.Receive();
    }
  });
  std::atomic<int> flooded{0};
  std::thread flooding([&] {
    const std::vector<uint8_t> flood = report("00-00-00-00-0F-0F");
    while (!stop) {
      testing::SendToLoopback(port_, flood);
      ++flooded;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  while (flooded < 200) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  std::vector<std::string> others;
  for (int i = 0; i < 20; ++i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "00-00-00-00-01-%02X", i);
    others.push_back(mac);
    ASSERT_EQ(testing::SendToLoopback(port_, report(mac), static_cast<uint8_t>(10 + i)),
              static_cast<ssize_t>(report(mac).size()));
  }
  const auto stored = [&] {
    return std::count_if(others.begin(), others.end(), [&](const std::string& mac) {
      return testing::FileExists(Host("DISK/Smart_Data.nows", mac.c_str()));
    });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (stored() < 20 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop = true;
  flooding.join();
  receiving.join();
  EXPECT_EQ(stored(), 20);
  EXPECT_GE(flooded, 200);
  EXPECT_TRUE(testing::FileExists(Host("DISK/Smart_Data.nows", "00-00-00-00-0F-0F")));
}

// The receiver tells known clients by the engine's stored device list. Strangers from five forged
// addresses spend every new folder of the hour with two ten-drive reports each; then a new client
// whose MAC is in the list is still stored with all its drives, and a new stranger is not.
TEST_F(ClientReportReceiverTest, AClientOfTheStoredListIsStoredWhateverStrangersSent) {
  ASSERT_EQ(::mkdir(dir.File("Install").c_str(), 0770), 0);
  Folders.install = platform::Utf8ToUtf16(dir.File("Install"));
  DeviceListRecord stored[2] = {};
  const uint8_t macs[2][6] = {{0x00, 0x1C, 0x14, 0x00, 0x00, 0x07}, {0x00, 0x1C, 0x14, 0, 0, 8}};
  for (int i = 0; i < 2; ++i) std::memcpy(stored[i].mac, macs[i], 6);
  testing::WriteWholeFile(dir.File("Install/device_list.all"),
                          std::string(reinterpret_cast<const char*>(stored), sizeof stored));
  Open();
  const auto report = [](const std::string& mac) {
    const std::string block = testing::SmartBlock(1, 0, 30, {{0x05, 100, 100, 36, {1, 0, 0, 0}}});
    std::string partOne, names;
    for (int drive = 0; drive < 10; ++drive) {
      if (drive > 0) partOne += testing::BoundaryLine();
      partOne += testing::DriveSection("C:\\1,2,3", "PC[--]u",
                                       testing::StatusLine("2024/05/06 07:08:09", "OK"), block);
      names += "D" + std::to_string(drive) + "/////";
    }
    return ClientDatagram({partOne, "F0,F1", "G0", "H0:H1", names, "", ""}, mac);
  };
  size_t sent = 0;
  const auto deliverFrom = [&](const std::string& mac, uint8_t source) {
    const std::vector<uint8_t> datagram = report(mac);
    ASSERT_EQ(testing::SendToLoopback(port_, datagram, source),
              static_cast<ssize_t>(datagram.size()));
    pollfd wait{receiver_.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 10000), 1);
    ASSERT_EQ(receiver_.Receive(), 1u);
    ASSERT_EQ(finished_.Wait(sent++), kClientReportStored);  // one after the other
  };
  for (uint8_t forged = 0; forged < 5; ++forged) {
    for (int i = 0; i < 2; ++i) {
      char mac[18];
      std::snprintf(mac, sizeof mac, "02-00-00-00-%02X-%02X", forged, i);
      deliverFrom(mac, static_cast<uint8_t>(20 + forged));
    }
  }
  deliverFrom("00-1C-14-00-00-07", 30);
  deliverFrom("02-00-00-00-00-99", 31);
  EXPECT_TRUE(testing::FileExists(Host("D9/Smart_Data.nows", "00-1C-14-00-00-07")));
  EXPECT_FALSE(testing::FileExists(Smart("02-00-00-00-00-99")));
}

TEST_F(ClientReportReceiverTest, ThePortComesFromTheConfiguration) {
  const std::string config = dir.File("kestrin.conf");
  testing::ScopedEnv env("KESTRIN_CONFIG", config);
  const auto configured = [&](const std::string& line) {
    testing::WriteWholeFile(config,
                            "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n" + line + "\n");
    return ClientReportPortRead();
  };
  EXPECT_EQ(configured(""), 22601);
  EXPECT_EQ(configured("ClientReportPort ="), 22601);
  EXPECT_EQ(configured("ClientReportPort = 40000"), 40000);
  EXPECT_EQ(configured("ClientReportPort = 0"), 0);
  EXPECT_EQ(configured("ClientReportPort = 65536"), 0);
  EXPECT_EQ(configured("ClientReportPort = 22601x"), 0);
  EXPECT_EQ(configured("ClientReportPort = -1"), 0);

  configured("ClientReportPort = " + std::to_string(port_));
  ASSERT_TRUE(ClientReportReceiverStart(receiver_));
  ASSERT_EQ(Deliver(Sized(700)), 1u);
  EXPECT_EQ(finished_.Wait(0), kClientReportStored);
  EXPECT_TRUE(testing::FileExists(Host("Smart_Post.info")));

  // The port is the engine's alone while it holds it.
  ClientReportReceiver second(ClientReport_Thread);
  EXPECT_EQ(second.Open(port_), platform::kWsaAddressInUse);
  EXPECT_EQ(second.Fd(), -1);
  configured("ClientReportPort = none");
  EXPECT_FALSE(ClientReportReceiverStart(second));
}

}  // namespace
}  // namespace kestrin
