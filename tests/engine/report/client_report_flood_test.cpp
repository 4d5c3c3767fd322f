// Floods of reports in the names of stored devices, sent over loopback from many forged sender
// addresses by a fixed seed: a known client that reports from home keeps every report and a
// history of its own lines, and new clients still get their folders. The kernel keeps no
// neighbour entries on loopback, so here the fixture holds them: the MAC of each known client for
// the loopback address it reports from, as the kernel would on the client's own link.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/device_list_record.h"
#include "engine/core/log.h"
#include "engine/report/client_report_files.h"
#include "engine/report/client_report_receiver.h"
#include "engine/report/client_report_thread.h"
#include "engine/report/smart_folder_bound.h"
#include "platform/codepage.h"
#include "tests/engine/report/client_report_builder.h"
#include "tests/engine/report/client_report_fixture.h"
#include "tests/engine/report/client_report_store.h"
#include "tests/support/engine_config.h"

namespace kestrin {
namespace {

using testing::DrivesReport;
using testing::ReadWholeFile;
using testing::StoredDevice;

// The loopback address 127.0.0.<host>, host order.
constexpr uint32_t Loopback(uint8_t host) { return (INADDR_LOOPBACK & 0xFFFFFF00u) | host; }

// The MAC text "<prefix>-xx-xx" of number n.
std::string Mac(const char* prefix, int n) {
  char mac[18];
  std::snprintf(mac, sizeof mac, "%s-%02X-%02X", prefix, (n >> 8) & 0xFF, n & 0xFF);
  return mac;
}

// `count` stored devices whose MACs the floods claim, "00-1C-15-00-xx-xx" from number 0, found by
// the search at addresses from 198.18.0.0 on (which no test sends to).
std::vector<StoredDevice> ClaimedDevices(int count) {
  std::vector<StoredDevice> devices;
  for (int n = 0; n < count; ++n) {
    devices.push_back({Mac("00-1C-15-00", n), 0xC6120000u + static_cast<uint32_t>(n)});
  }
  return devices;
}

// One datagram of a flood and the loopback address it is sent from.
struct Forged {
  std::vector<uint8_t> datagram;
  uint8_t from;
};

class ClientReportFloodTest : public testing::ClientReportTest {
 protected:
  void SetUp() override {
    ClientReportTest::SetUp();
    ASSERT_EQ(::mkdir(dir.File("Install").c_str(), 0770), 0);
    Folders.install = platform::Utf8ToUtf16(dir.File("Install"));
    port_ = testing::FreeUdpPort();
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    receiver_.Close();
    ClientReportTest::TearDown();
  }

  // Writes the engine's device list, then opens the receiver. Each device found at a loopback
  // address reports from there, from home.
  void Open(const std::vector<StoredDevice>& devices) {
    testing::DeviceListWrite(dir.File("Install/device_list.all"), devices);
    for (const StoredDevice& device : devices) {
      if ((device.address >> 24) == 127) neighbours_[device.address] = *ClientMacKey(device.mac);
    }
    ASSERT_EQ(receiver_.Open(port_), 0u);
  }

  // Lets the receiver take what waits on its socket, as the report worker does.
  void Take() {
    pollfd wait{receiver_.Fd(), POLLIN, 0};
    while (::poll(&wait, 1, 0) > 0) {
      const size_t handed = receiver_.Receive();
      std::lock_guard lock(mutex_);
      handed_ += handed;
    }
  }

  // Waits until the workers finished every report handed to them (30 s at most).
  bool AllFinished() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return finished_ == handed_; });
  }

  // Sends the flood a few datagrams at a time, each few taken before the next are sent, so that
  // the socket's queue never overflows and every datagram reaches the workers' queue.
  void Flood(const std::vector<Forged>& flood) {
    for (size_t i = 0; i < flood.size(); ++i) {
      ASSERT_EQ(testing::SendToLoopback(port_, flood[i].datagram, flood[i].from),
                static_cast<ssize_t>(flood[i].datagram.size()));
      if (i % 4 == 3) Take();
    }
    Take();
  }

  // Sends one report from 127.0.0.<from> (none when empty) and waits until `stored` holds, checked
  // after each report the workers finish; false after 30 s (the report was dropped).
  bool SendUntil(const std::vector<uint8_t>& datagram, uint8_t from,
                 const std::function<bool()>& stored) {
    if (!datagram.empty()) {
      EXPECT_EQ(testing::SendToLoopback(port_, datagram, from),
                static_cast<ssize_t>(datagram.size()));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::unique_lock lock(mutex_);
    for (;;) {
      lock.unlock();
      Take();
      const bool done = stored();
      lock.lock();
      if (done) return true;
      const size_t seen = finished_;
      // Woken by the next finished report, or soon to take a datagram still on its way.
      changed_.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished_ != seen; });
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
  }

  // Whether the report of `mac` dated `date` reached its drive D0.
  std::function<bool()> DriveStored(const std::string& mac, const std::string& date = "") {
    return [this, mac, date] {
      const std::string latest = ReadWholeFile(Host("D0/Smart_Data.nows", mac.c_str()));
      return !latest.empty() && latest.starts_with(date);
    };
  }

  uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t finished_ = 0;  // reports the workers finished
  size_t handed_ = 0;    // reports handed to the workers
  // The neighbour entries of loopback: address (host order) -> MAC. Set before the receiver opens.
  std::map<uint32_t, uint64_t> neighbours_;
  ClientReportReceiver receiver_{
      ClientReport_Thread,
      [this](std::string_view, int) {
        std::lock_guard lock(mutex_);
        ++finished_;
        changed_.notify_all();
      },
      [this](uint32_t interfaceIndex, uint32_t address) -> std::optional<uint64_t> {
        const auto found = neighbours_.find(address);
        if (interfaceIndex != ::if_nametoindex("lo") || found == neighbours_.end()) {
          return std::nullopt;
        }
        return found->second;
      }};
};

// A known client reports 20 times from its home while hosts that copied its MAC send a flood in
// its name between its reports, from one address or from 80. Every one of its reports is stored,
// and its history holds its own lines only.
TEST_F(ClientReportFloodTest, ForgersOnAKnownClientsMacLeaveItsReportsAndHistoryAlone) {
  struct Case {
    const char* what;
    std::string mac;
    uint8_t home;
    int forgers;
  };
  const std::vector<Case> cases = {{"one forger", "00-1C-14-00-00-10", 10, 1},
                                   {"80 forgers", "00-1C-14-00-00-11", 11, 80}};
  std::vector<StoredDevice> devices;
  for (const Case& c : cases) devices.push_back({c.mac, Loopback(c.home)});
  Open(devices);
  std::mt19937 random(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string history;
    for (int n = 0; n < 20; ++n) {
      char date[32];
      std::snprintf(date, sizeof date, "2024/05/06 07:%02d:00", n);
      if (n > 0) {
        std::vector<Forged> flood;
        for (int i = 0; i < 32; ++i) {
          flood.push_back({DrivesReport(c.mac, 1, "2024/05/06 08:00:00", "FORGED"),
                           static_cast<uint8_t>(100 + random() % c.forgers)});
        }
        Flood(flood);
      }
      ASSERT_TRUE(SendUntil(DrivesReport(c.mac, 1, date, "REAL"), c.home, DriveStored(c.mac, date)))
          << n;
      history += testing::StatusLine(date, "REAL") + "\r\n";
    }
    EXPECT_EQ(ReadWholeFile(Host("Smart_Hist.list", c.mac.c_str())), history);
    EXPECT_EQ(ReadWholeFile(Host("D0/Attribute05.txt", c.mac.c_str())).find("08:00:00"),
              std::string::npos);
  }
}

// A known client whose reports come from an address at which the kernel does not hold its MAC (a
// second adapter, a router between) is stored all the same; once it reported from its home, reports
// of its MAC from elsewhere are dropped as they arrive.
TEST_F(ClientReportFloodTest, AKnownClientFromElsewhereIsStoredUntilItReportsFromHome) {
  const std::string mac = "00-1C-14-00-00-12";
  Open({{mac, Loopback(12)}});
  const auto deliver = [&](const char* date, uint8_t from) {
    const std::vector<uint8_t> datagram = DrivesReport(mac, 1, date);
    EXPECT_EQ(testing::SendToLoopback(port_, datagram, from),
              static_cast<ssize_t>(datagram.size()));
    pollfd wait{receiver_.Fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 10000), 1);
    return receiver_.Receive();
  };
  ASSERT_EQ(deliver("2024/05/06 07:00:00", 50), 1u);
  ASSERT_TRUE(SendUntil({}, 0, DriveStored(mac, "2024/05/06 07:00:00")));
  ASSERT_EQ(deliver("2024/05/06 08:00:00", 12), 1u);
  ASSERT_TRUE(SendUntil({}, 0, DriveStored(mac, "2024/05/06 08:00:00")));
  EXPECT_EQ(deliver("2024/05/06 09:00:00", 50), 0u);
  EXPECT_EQ(deliver("2024/05/06 09:00:00", 51), 0u);
}

// A known client moved: the search found it at 127.0.0.13, the kernel now holds its MAC at
// 127.0.0.14. A report in its name from the old address is no more than one from elsewhere, and
// holds none of the client's reports out; the client is home at its new address.
TEST_F(ClientReportFloodTest, AReportFromAClientsOldAddressHoldsNoneOfItsReportsOut) {
  const std::string mac = "00-1C-14-00-00-13";
  Open({{mac, Loopback(13)}});
  neighbours_.clear();
  neighbours_[Loopback(14)] = *ClientMacKey(mac);
  ASSERT_TRUE(SendUntil(DrivesReport(mac, 1, "2024/05/06 07:00:00", "FORGED"), 13,
                        DriveStored(mac, "2024/05/06 07:00:00")));
  std::string history = testing::StatusLine("2024/05/06 07:00:00", "FORGED") + "\r\n";
  for (int n = 0; n < 10; ++n) {
    char date[32];
    std::snprintf(date, sizeof date, "2024/05/06 08:%02d:00", n);
    ASSERT_TRUE(SendUntil(DrivesReport(mac, 1, date, "REAL"), 14, DriveStored(mac, date))) << n;
    history += testing::StatusLine(date, "REAL") + "\r\n";
    // Once it reported from home, its old address is held out, not the client.
    const std::vector<uint8_t> forged = DrivesReport(mac, 1, "2024/05/06 09:00:00", "FORGED");
    ASSERT_EQ(testing::SendToLoopback(port_, forged, 13), static_cast<ssize_t>(forged.size()));
  }
  Take();
  ASSERT_TRUE(AllFinished());
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hist.list", mac.c_str())), history);
}

// 80 senders cycle through 2,000 stored devices' MACs, far more than the queue holds. Between their
// floods, 20 known clients report from their homes and 20 new clients from addresses of their
// own: each report is stored with its drive.
TEST_F(ClientReportFloodTest, SendersCyclingStoredMacsLeaveKnownAndNewClientsStored) {
  std::vector<StoredDevice> devices = ClaimedDevices(2000);
  for (int k = 0; k < 20; ++k) {
    devices.push_back({Mac("00-1C-14-00", k), Loopback(static_cast<uint8_t>(10 + k))});
  }
  Open(devices);
  std::mt19937 random(60);
  for (int k = 0; k < 20; ++k) {
    std::vector<Forged> flood;
    for (int i = 0; i < 128; ++i) {
      const int stored = static_cast<int>(random() % 2000);
      flood.push_back({DrivesReport(Mac("00-1C-15-00", stored), 10),
                       static_cast<uint8_t>(100 + random() % 80)});
    }
    Flood(flood);
    const std::string known = Mac("00-1C-14-00", k);
    ASSERT_TRUE(SendUntil(DrivesReport(known, 1), static_cast<uint8_t>(10 + k), DriveStored(known)))
        << known;
    const std::string fresh = Mac("02-00-00-00", k);
    ASSERT_TRUE(SendUntil(DrivesReport(fresh, 1), static_cast<uint8_t>(30 + k), DriveStored(fresh)))
        << fresh;
  }
}

// Senders claim 300 stored devices' MACs, each new to the Smart folder and with ten drives: they
// make no more new folders in the hour than strangers may. A known client new to the Smart folder
// reporting from home, and a new client, are then stored with all their drives.
TEST_F(ClientReportFloodTest, StoredMacsFromElsewhereMakeNoMoreFoldersThanStrangers) {
  std::vector<StoredDevice> devices = ClaimedDevices(300);
  const std::string known = "00-1C-14-00-00-20";
  devices.push_back({known, Loopback(10)});
  Open(devices);
  std::mt19937 random(60);
  std::vector<Forged> flood;
  for (int n = 0; n < 300; ++n) {
    flood.push_back(
        {DrivesReport(Mac("00-1C-15-00", n), 10), static_cast<uint8_t>(100 + random() % 30)});
  }
  Flood(flood);
  ASSERT_TRUE(AllFinished());
  const auto allDrives = [&](const std::string& mac) {
    return [this, mac] { return testing::FileExists(Host("D9/Smart_Data.nows", mac.c_str())); };
  };
  ASSERT_TRUE(SendUntil(DrivesReport(known, 10), 10, allDrives(known)));
  const std::string fresh = "02-00-00-00-00-01";
  ASSERT_TRUE(SendUntil(DrivesReport(fresh, 10), 30, allDrives(fresh)));

  size_t forgedFolders = 0;
  for (const std::string& path : PathsUnder(Smart(""), "")) {
    if (path.starts_with("00-1C-15-00") && IsFolder(Smart(path))) ++forgedFolders;
  }
  EXPECT_GT(forgedFolders, 0u);
  EXPECT_LE(forgedFolders, kClientFoldersPerHour);
}

// Senders claim 200 stored devices' MACs over and over until their reports fill what the Smart
// folder keeps for reports not from home: half of it. A known client still adds its next report to
// its history from home; a new client that is no stored device shares the forgers' half, and
// makes no folder while it is full.
TEST_F(ClientReportFloodTest, StoredMacsFromElsewhereFillNoMoreThanHalfTheSmartFolder) {
  constexpr uint64_t kLimit = 3u << 20;
  SmartFolderLimitSet(kLimit);
  std::vector<StoredDevice> devices = ClaimedDevices(200);
  const std::string known = "00-1C-14-00-00-30";
  devices.push_back({known, Loopback(10)});
  Open(devices);
  ASSERT_TRUE(SendUntil(DrivesReport(known, 1, "2024/05/06 07:00:00"), 10, DriveStored(known)));

  std::mt19937 random(60);
  for (int round = 0; round < 10; ++round) {
    std::vector<Forged> flood;
    for (int i = 0; i < 40; ++i) {
      flood.push_back({DrivesReport(Mac("00-1C-15-00", static_cast<int>(random() % 200)), 10),
                       static_cast<uint8_t>(100 + random() % 40)});
    }
    Flood(flood);
    ASSERT_TRUE(AllFinished());
  }
  EXPECT_LT(SmartFolderUsedForTest(Folders.smart), kLimit);

  ASSERT_TRUE(SendUntil(DrivesReport(known, 1, "2024/05/06 08:00:00"), 10,
                        DriveStored(known, "2024/05/06 08:00:00")));
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hist.list", known.c_str())),
            testing::StatusLine("2024/05/06 07:00:00", "OK") + "\r\n" +
                testing::StatusLine("2024/05/06 08:00:00", "OK") + "\r\n");
  const std::string fresh = "02-00-00-00-00-02";
  const std::vector<uint8_t> report = DrivesReport(fresh, 1);
  ASSERT_EQ(testing::SendToLoopback(port_, report, 30), static_cast<ssize_t>(report.size()));
  Take();
  ASSERT_TRUE(AllFinished());
  EXPECT_FALSE(IsFolder(Smart(fresh)));
}

// 20 known clients report from home. Two forgers, one of made-up clients and one of stored
// devices' MACs, then send ten-drive reports of new clients until the Smart folder takes no more of
// theirs: together they fill no more than half of it, and the known clients' next reports from
// home all add to their histories.
TEST_F(ClientReportFloodTest,
       StrangersAndMacsFromElsewhereTogetherFillNoMoreThanHalfTheSmartFolder) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  ClientFolderBudgetResetForTest(1000, 1000);
  std::vector<StoredDevice> devices = ClaimedDevices(40);
  std::vector<std::string> known;
  for (int k = 0; k < 20; ++k) {
    known.push_back(Mac("00-1C-14-00", k));
    devices.push_back({known.back(), Loopback(static_cast<uint8_t>(10 + k))});
  }
  Open(devices);
  const auto fromHome = [&](size_t k, const char* date) {
    return SendUntil(DrivesReport(known[k], 1, date), static_cast<uint8_t>(10 + k),
                     DriveStored(known[k], date));
  };
  for (size_t k = 0; k < known.size(); ++k) ASSERT_TRUE(fromHome(k, "2024/05/06 07:00:00"));
  // The known clients take a fifth of the limit.
  const uint64_t limit = SmartFolderUsedForTest(Folders.smart) * 5;
  SmartFolderLimitSet(limit);

  // Each forger sends until a report of a new client makes no folder.
  const auto forged = [&](const std::string& mac, uint8_t from) {
    Flood({{DrivesReport(mac, 10), from}});
    EXPECT_TRUE(AllFinished());
    return IsFolder(Smart(mac));
  };
  int strangers = 0, claimed = 0;
  while (strangers < 40 && forged(Mac("02-00-00-00", strangers), 100)) ++strangers;
  while (claimed < 40 && forged(Mac("00-1C-15-00", claimed), 101)) ++claimed;
  EXPECT_GT(strangers, 0);
  EXPECT_LT(strangers, 40);
  EXPECT_LT(claimed, 40);

  for (size_t k = 0; k < known.size(); ++k) {
    ASSERT_TRUE(fromHome(k, "2024/05/06 08:00:00")) << known[k];
    EXPECT_EQ(ReadWholeFile(Host("Smart_Hist.list", known[k].c_str())),
              testing::StatusLine("2024/05/06 07:00:00", "OK") + "\r\n" +
                  testing::StatusLine("2024/05/06 08:00:00", "OK") + "\r\n")
        << known[k];
  }

  ClientFolderRefusalsFlush(true);
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(" Smart folder's half for strangers and stored devices' MACs from elsewhere "
                     "at its limit of " +
                     std::to_string(limit / 2 >> 10) + " KiB"),
            std::string::npos);
  EngineLogForgetFolder();
}

}  // namespace
}  // namespace kestrin
