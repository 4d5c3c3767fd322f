// The DNS-name phase against a small DNS server of the test's own on loopback, which answers by
// the name asked: a name, a classless delegation (a CNAME whose PTR needs a second question), a
// CNAME with its PTR, NXDOMAIN, silence, a long name. The engine's resolver is pointed at it and
// never at the machine's own.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/state.h"
#include "engine/host/local_network.h"
#include "engine/probes/dns_ptr_scan.h"
#include "platform/unique_fd.h"

namespace kestrin {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The answers, by the lower-cased name asked. A record type 0 is NXDOMAIN; no entry: silence.
struct Record {
  uint16_t type;  // 5 CNAME, 12 PTR
  std::string data;
};
const std::map<std::string, std::vector<Record>> kZone = {
    {"5.0.18.198.in-addr.arpa", {{12, "winhost.lab"}}},
    {"6.0.18.198.in-addr.arpa", {{5, "6.0/26.0.18.198.in-addr.arpa"}}},
    {"6.0/26.0.18.198.in-addr.arpa", {{12, "delegated.lab"}}},
    {"7.0.18.198.in-addr.arpa", {{5, "7.0/26.0.18.198.in-addr.arpa"}, {12, "both.lab"}}},
    {"8.0.18.198.in-addr.arpa", {{0, ""}}},
    {"10.0.18.198.in-addr.arpa",
     {{12, "a-host-name-that-is-longer-than-the-field-of-the-device.lab"}}},
};

class TinyDnsServer {
 public:
  TinyDnsServer() {
    socket_.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TinyDnsServer() {
    stop_ = true;
    thread_.join();
  }
  uint16_t Port() const { return port_; }
  std::vector<std::string> Asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  static void PutName(std::vector<uint8_t>& out, const std::string& dotted) {
    size_t start = 0;
    while (start < dotted.size()) {
      size_t dot = dotted.find('.', start);
      if (dot == std::string::npos) dot = dotted.size();
      out.push_back(uint8_t(dot - start));
      out.insert(out.end(), dotted.begin() + long(start), dotted.begin() + long(dot));
      start = dot + 1;
    }
    out.push_back(0);
  }

  void Serve() {
    while (!stop_) {
      pollfd p{socket_.Get(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      uint8_t query[512];
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n = ::recvfrom(socket_.Get(), query, sizeof query, 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n < 17) continue;
      // The question: labels from byte 12 up to the zero label, then type and class.
      std::string name;
      size_t at = 12;
      while (at < size_t(n) && query[at] != 0) {
        if (!name.empty()) name += '.';
        name.append(reinterpret_cast<const char*>(query + at + 1), query[at]);
        at += query[at] + 1;
      }
      const size_t questionEnd = at + 5;
      name = Lower(name);
      {
        std::lock_guard lock(mutex_);
        asked_.push_back(name);
      }
      const auto found = kZone.find(name);
      if (found == kZone.end()) continue;  // silence
      const bool nxdomain = found->second[0].type == 0;
      std::vector<uint8_t> out(query, query + questionEnd);
      out[2] = 0x81;
      out[3] = nxdomain ? 0x83 : 0x80;
      out[7] = nxdomain ? 0 : uint8_t(found->second.size());
      out[8] = out[9] = out[10] = out[11] = 0;
      if (!nxdomain) {
        for (const Record& r : found->second) {
          out.insert(out.end(), {0xC0, 12, 0, uint8_t(r.type), 0, 1, 0, 0, 0, 60});
          std::vector<uint8_t> data;
          PutName(data, r.data);
          out.push_back(uint8_t(data.size() >> 8));
          out.push_back(uint8_t(data.size()));
          out.insert(out.end(), data.begin(), data.end());
        }
      }
      ::sendto(socket_.Get(), out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from),
               fromLength);
    }
  }

  platform::UniqueFd socket_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> asked_;
};

class DnsPtrPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DeviceTableAllocate());
    SearchAbort = 0;
    saved_ = LocalNetwork;
    LocalNetwork.dns1Net = htonl(INADDR_LOOPBACK);
    LocalNetwork.dns2Net = 0;
    DnsPtrSetSettings({1, server_.Port()});
  }
  void TearDown() override {
    DnsPtrSetSettings({});
    LocalNetwork = saved_;
    DeviceTableFree();
  }

  static DeviceEntry& Device(int index, int last, bool alive = true) {
    DeviceEntry& d = DeviceEntryCreate(index, 1000);
    std::snprintf(d.addressText, sizeof d.addressText, "198.18.0.%d", last);
    d.addressNet = 0x000012C6u | (static_cast<uint32_t>(last) << 24);
    d.alive = alive ? 1 : 0;
    std::strcpy(d.dnsName, "stale.lab");
    return d;
  }

  TinyDnsServer server_;
  LocalNetworkValues saved_;
};

TEST_F(DnsPtrPeerTest, NamesEveryAliveDeviceByItsPtrRecord) {
  const int lasts[] = {5, 6, 7, 8, 9, 10, 11};
  for (int i = 0; i < 7; ++i) Device(i, lasts[i], lasts[i] != 11);
  DeviceEntry& excluded = Device(7, 5);
  excluded.flags = kDeviceExcluded;
  DeviceCount = 8;

  EXPECT_EQ(DnsPtrScan(), 0);

  const struct {
    int index;
    const char* name;
  } expected[] = {
      {0, "winhost.lab"},
      {1, "delegated.lab"},  // asked again under the delegated name
      {2, "both.lab"},       // the alias is never the name
      {3, ""},               // NXDOMAIN clears the stale name
      {4, ""},               // a server that stays silent: cleared, within the bound
      {5, "a-host-name-that-is-longer-than-the-field-of-th"},  // 47 bytes
      {6, "stale.lab"},                                        // not alive: not asked, kept
      {7, "stale.lab"},                                        // excluded: not asked, kept
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.index);
    EXPECT_STREQ(DeviceTable[static_cast<size_t>(e.index)].dnsName, e.name);
  }
  const auto asked = server_.Asked();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "6.0/26.0.18.198.in-addr.arpa"), 1);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "9.0.18.198.in-addr.arpa"), 2)
      << "one retry, no more";
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "11.0.18.198.in-addr.arpa"), 0);
}

TEST_F(DnsPtrPeerTest, AnAbortedSearchAsksNothing) {
  Device(0, 5);
  DeviceCount = 1;
  SearchAbort = 1;
  EXPECT_EQ(DnsPtrScan(), 0);
  SearchAbort = 0;
  EXPECT_TRUE(server_.Asked().empty());
}

}  // namespace
}  // namespace kestrin
