// Client disk reports on a real network: the receiver runs in the lab's engine namespace, where the
// kernel's neighbour table tells which MAC each address on a link has; clients and forgers send
// from hosts of their own. A forger on another link of the engine sends from a known client's
// address, and one on the client's own link from the address the search found a client at before
// it moved: neither passes for the client, and neither keeps the client's reports, its history or
// the known clients' new folders from it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/security.h"
#include "engine/core/folders.h"
#include "engine/report/client_report_files.h"
#include "engine/report/client_report_receiver.h"
#include "engine/report/client_report_thread.h"
#include "engine/report/smart_folder_bound.h"
#include "platform/codepage.h"
#include "platform/unique_fd.h"
#include "tests/engine/report/client_report_builder.h"
#include "tests/engine/report/client_report_store.h"
#include "tests/lab/lab_fixture.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using lab::Host;
using lab::Lab;
using lab::LabHost;
using lab::LabSpec;
using testing::DrivesReport;
using testing::FileExists;
using testing::ReadWholeFile;
using testing::StatusLine;
using testing::StoredDevice;

// The client's link: a client at home, a client that moved, a known client and a forger. The
// other link of the engine: a forger.
constexpr size_t kClient = 0, kMovedClient = 1, kKnownClient = 2, kForgerHere = 3, kForgerThere = 4;

LabSpec TwoLinks() {
  LabSpec spec;
  spec.switches.resize(2);
  spec.switches[0].snmp.reset();
  spec.switches[0].hosts = {Host("198.18.0.10"), Host("198.18.0.11"), Host("198.18.0.12"),
                            Host("198.18.0.20")};
  spec.switches[1].snmp.reset();
  spec.switches[1].subnet = "198.18.1.0/24";
  spec.switches[1].hosts = {Host("198.18.1.10")};
  return spec;
}

uint32_t Address(const std::string& text) {
  in_addr a{};
  inet_pton(AF_INET, text.c_str(), &a);
  return ntohl(a.s_addr);
}

// A lab host's MAC as a report's MAC text.
std::string MacText(const LabHost& host) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", host.mac[0], host.mac[1],
                host.mac[2], host.mac[3], host.mac[4], host.mac[5]);
  return text;
}

class ClientReportLabTest : public lab::LabTest {
 protected:
  static void SetUpTestSuite() {
    if (lab::LabSkipReason().empty() && lab::LabSetupProblem().empty()) {
      lab_ = new Lab(TwoLinks());
      // Datagrams from an address of another link are taken (a forger needs no router's help).
      for (const std::string& key :
           {std::string("net.ipv4.conf.all.rp_filter"),
            "net.ipv4.conf." + lab_->Switches()[0].engineInterface + ".rp_filter",
            "net.ipv4.conf." + lab_->Switches()[1].engineInterface + ".rp_filter"}) {
        lab::WriteSysctl(lab_->EngineNamespace(), key, "0", nullptr);
      }
    }
  }
  static void TearDownTestSuite() {
    delete lab_;
    lab_ = nullptr;
  }

  void SetUp() override {
    LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(lab_, nullptr) << "the lab could not be built";
    // Every test starts from an empty neighbour table.
    for (const auto& sw : lab_->Switches()) {
      lab_->Run(lab_->EngineNamespace(), {"ip", "neigh", "flush", "dev", sw.engineInterface});
    }
    uint32_t error = 0;
    for (const char* folder : {"Install", "Project", "Project/Smart"}) {
      ASSERT_EQ(FolderCreate(PathArg(dir_.File(folder)), 0, &error), 0) << folder;
    }
    Folders = EngineFolders{};
    Folders.install = platform::Utf8ToUtf16(dir_.File("Install"));
    Folders.project = platform::Utf8ToUtf16(dir_.File("Project"));
    Folders.smart = platform::Utf8ToUtf16(dir_.File("Project/Smart"));
    ClientFolderBudgetResetForTest();
    SmartFolderBoundResetForTest();
    SmartFolderLimitSet(kSmartFolderLimitDefaultMb << 20);
  }

  void TearDown() override {
    if (receiving_.joinable()) {
      stop_ = true;
      receiving_.join();
    }
    Folders = EngineFolders{};
  }

  // Writes the engine's stored list, then opens the receiver on the engine's namespace and takes
  // the datagrams there as the report worker does, until the test ends.
  void Open(const std::vector<StoredDevice>& devices) {
    testing::DeviceListWrite(dir_.File("Install/device_list.all"), devices);
    receiving_ = std::thread([this] {
      lab_->RunInEngine([this] {
        const uint32_t error = receiver_.Open(kClientReportPort);
        opened_.set_value(error);
        if (error != 0) return;
        while (!stop_) {
          pollfd wait{receiver_.Fd(), POLLIN, 0};
          if (::poll(&wait, 1, 20) > 0) receiver_.Receive();
        }
        receiver_.Close();
      });
    });
    ASSERT_EQ(opened_.get_future().get(), 0u);
  }

  // Sends each datagram from the lab host `host` to the engine's address on the host's link, from
  // the address `from` instead of the host's own when it is given (a forged source).
  static void Send(const LabHost& host, const std::vector<std::vector<uint8_t>>& datagrams,
                   const std::string& from = "") {
    std::string error;
    ASSERT_TRUE(lab::RunInNamespace(
        host.namespaceName,
        [&] {
          platform::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
          ASSERT_TRUE(socket);
          sockaddr_in source{};
          source.sin_family = AF_INET;
          source.sin_addr.s_addr = htonl(from.empty() ? host.addressValue : Address(from));
          const int on = 1;
          ASSERT_EQ(::setsockopt(socket.Get(), SOL_IP, IP_TRANSPARENT, &on, sizeof on), 0);
          ASSERT_EQ(::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&source), sizeof source),
                    0);
          sockaddr_in engine{};
          engine.sin_family = AF_INET;
          engine.sin_port = htons(kClientReportPort);
          engine.sin_addr.s_addr =
              htonl(Address(lab_->Switches()[static_cast<size_t>(host.switchIndex)].engineAddress));
          for (const std::vector<uint8_t>& datagram : datagrams) {
            ASSERT_EQ(::sendto(socket.Get(), datagram.data(), datagram.size(), 0,
                               reinterpret_cast<const sockaddr*>(&engine), sizeof engine),
                      static_cast<ssize_t>(datagram.size()));
          }
        },
        &error))
        << error;
  }

  // Waits until `stored` holds, checked after each report the workers finish; false after 30 s.
  bool Until(const std::function<bool()>& stored) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::unique_lock lock(mutex_);
    for (;;) {
      lock.unlock();
      const bool done = stored();
      lock.lock();
      if (done) return true;
      const size_t seen = finished_;
      changed_.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished_ != seen; });
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
  }
  // Waits until the workers finished `count` reports in all.
  bool Finished(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return finished_ >= count; });
  }

  std::string Smart(const std::string& name) const { return dir_.File("Project/Smart/" + name); }
  // Whether the report of `mac` dated `date` reached the drive `drive`.
  std::function<bool()> DriveStored(const std::string& mac, const std::string& date,
                                    const std::string& drive = "D0") {
    return [this, mac, date, drive] {
      const std::string latest = ReadWholeFile(Smart(mac + "/" + drive + "/Smart_Data.nows"));
      return !latest.empty() && latest.starts_with(date);
    };
  }

  static Lab* lab_;
  testing::TempDir dir_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t finished_ = 0;  // reports the workers finished
  std::atomic<bool> stop_{false};
  std::promise<uint32_t> opened_;  // the receiver's Open, on the engine's namespace
  ClientReportReceiver receiver_{ClientReport_Thread, [this](std::string_view, int) {
                                   std::lock_guard lock(mutex_);
                                   ++finished_;
                                   changed_.notify_all();
                                 }};
  std::thread receiving_;
};
Lab* ClientReportLabTest::lab_ = nullptr;

// A known client reports 20 times from home while a host on another link of the engine sends 32
// reports in its name from the client's own address between each two: every report of the client
// is stored, and its history holds its own lines alone.
TEST_F(ClientReportLabTest, AForgerOnAnotherLinkSendingFromAClientsAddressIsNotTheClient) {
  const LabHost& client = lab_->Hosts()[kClient];
  const std::string mac = MacText(client);
  Open({{mac, client.addressValue}});
  std::string history;
  for (int n = 0; n < 20; ++n) {
    char date[32];
    std::snprintf(date, sizeof date, "2024/05/06 07:%02d:00", n);
    if (n > 0) {
      Send(lab_->Hosts()[kForgerThere],
           std::vector<std::vector<uint8_t>>(32,
                                             DrivesReport(mac, 1, "2024/05/06 08:00:00", "FORGED")),
           client.address);
    }
    Send(client, {DrivesReport(mac, 1, date, "REAL")});
    ASSERT_TRUE(Until(DriveStored(mac, date))) << n;
    history += StatusLine(date, "REAL") + "\r\n";
  }
  EXPECT_EQ(ReadWholeFile(Smart(mac + "/Smart_Hist.list")), history);
  EXPECT_EQ(ReadWholeFile(Smart(mac + "/D0/Attribute05.txt")).find("08:00:00"), std::string::npos);
}

// A known client moved: the search found it at 198.18.0.30, it now reports from its own address.
// A host of its link sends one report in its name from the old address: the client's next reports
// are all stored, as the ones before.
TEST_F(ClientReportLabTest, AReportFromAClientsOldAddressHoldsNoneOfItsReportsOut) {
  const LabHost& client = lab_->Hosts()[kMovedClient];
  const std::string mac = MacText(client);
  Open({{mac, Address("198.18.0.30")}});
  const auto report = [&](int n) {
    char date[32];
    std::snprintf(date, sizeof date, "2024/05/06 07:%02d:00", n);
    Send(client, {DrivesReport(mac, 1, date, "REAL")});
    return Until(DriveStored(mac, date));
  };
  for (int n = 0; n < 10; ++n) ASSERT_TRUE(report(n)) << n;
  Send(lab_->Hosts()[kForgerHere], {DrivesReport(mac, 1, "2024/05/06 08:00:00", "FORGED")},
       "198.18.0.30");
  for (int n = 10; n < 20; ++n) EXPECT_TRUE(report(n)) << n;
  EXPECT_EQ(ReadWholeFile(Smart(mac + "/Smart_Hist.list")).find("FORGED"), std::string::npos);
}

// A host on another link sends, from the addresses the search found five stored clients at, two
// ten-drive reports of new drives in each one's name. A known client's new drive is then stored.
TEST_F(ClientReportLabTest, ForgersOnFiveClientsAddressesLeaveAKnownClientItsNewDrive) {
  const LabHost& known = lab_->Hosts()[kKnownClient];
  const std::string knownMac = MacText(known);
  std::vector<StoredDevice> devices = {{knownMac, known.addressValue}};
  for (uint32_t i = 0; i < 5; ++i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "00-1C-14-00-05-%02X", i);
    devices.push_back({mac, Address("198.18.0.40") + i});
  }
  Open(devices);
  Send(known, {DrivesReport(knownMac, 1, "2024/05/06 07:00:00")});
  ASSERT_TRUE(Until(DriveStored(knownMac, "2024/05/06 07:00:00")));

  for (size_t i = 1; i < devices.size(); ++i) {
    char from[16];
    std::snprintf(from, sizeof from, "198.18.0.%u", 40 + static_cast<unsigned>(i - 1));
    for (const char* prefix : {"A", "B"}) {
      Send(lab_->Hosts()[kForgerThere],
           {DrivesReport(devices[i].mac, 10, "2024/05/06 08:00:00", "FORGED", prefix)}, from);
    }
  }
  ASSERT_TRUE(Finished(1 + 10));

  Send(known, {DrivesReport(knownMac, 2, "2024/05/06 09:00:00")});
  EXPECT_TRUE(Until(DriveStored(knownMac, "2024/05/06 09:00:00", "D1")));
}

}  // namespace
}  // namespace kestrin
