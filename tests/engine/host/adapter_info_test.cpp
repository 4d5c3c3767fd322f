#include "engine/host/adapter_info.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::TempDir;
using testing::WriteWholeFile;

constexpr unsigned kUpRunning = IFF_UP | IFF_RUNNING | IFF_BROADCAST;

// An interface of the fake /sys/class/net. speed -1: the driver reports none.
struct FakeInterface {
  std::string name;
  int index;
  std::string mac;
  unsigned flags = kUpRunning;
  std::string operstate = "up";
  int speedMb = 1000;
  std::string cidr;  // "a.b.c.d/len", empty: no IPv4 address
  int type = 1;      // ARPHRD_ETHER
};

struct FakeRoute {
  std::string destination;
  int prefix;
  std::string gateway;
  int outIndex;
  int metric = 0;
};

uint32_t Net(const std::string& text) {
  in_addr a{};
  inet_pton(AF_INET, text.c_str(), &a);
  return a.s_addr;
}

// A machine described by files under a temp folder, with addresses and routes injected.
class FakeMachine {
 public:
  explicit FakeMachine(const std::vector<FakeInterface>& interfaces,
                       const std::vector<FakeRoute>& routes = {},
                       const std::string& resolvConf = "") {
    sources.sysClassNet = dir.File("net");
    ::mkdir(sources.sysClassNet.c_str(), 0755);
    ::mkdir(dir.File("leases").c_str(), 0755);
    sources.leaseFolders = {dir.File("leases")};
    sources.resolvConfFiles = {dir.File("resolv.conf"), dir.File("resolved.conf")};
    sources.hostName = "fixture-host";
    WriteWholeFile(dir.File("resolv.conf"), resolvConf);
    std::vector<InterfaceAddress> addresses;
    for (const FakeInterface& i : interfaces) {
      const std::string folder = sources.sysClassNet + "/" + i.name;
      ::mkdir(folder.c_str(), 0755);
      WriteWholeFile(folder + "/ifindex", std::to_string(i.index) + "\n");
      WriteWholeFile(folder + "/type", std::to_string(i.type) + "\n");
      char flags[16];
      std::snprintf(flags, sizeof flags, "0x%x\n", i.flags);
      WriteWholeFile(folder + "/flags", flags);
      WriteWholeFile(folder + "/addr_len", i.mac.empty() ? "0\n" : "6\n");
      WriteWholeFile(folder + "/address", i.mac + "\n");
      WriteWholeFile(folder + "/operstate", i.operstate + "\n");
      if (i.speedMb >= 0) WriteWholeFile(folder + "/speed", std::to_string(i.speedMb) + "\n");
      if (!i.cidr.empty()) {
        const size_t slash = i.cidr.find('/');
        const int length = std::stoi(i.cidr.substr(slash + 1));
        const uint32_t mask = length == 0 ? 0 : htonl(~uint32_t{0} << (32 - length));
        addresses.push_back({i.name, Net(i.cidr.substr(0, slash)), mask});
      }
    }
    std::vector<RouteEntry> routeEntries;
    for (const FakeRoute& r : routes) {
      routeEntries.push_back({Net(r.destination), static_cast<uint8_t>(r.prefix), Net(r.gateway),
                              static_cast<uint32_t>(r.outIndex), static_cast<uint32_t>(r.metric)});
    }
    sources.addresses = [addresses] { return addresses; };
    sources.routes = [routeEntries] { return routeEntries; };
  }

  void Lease(const std::string& name, const std::string& text) {
    WriteWholeFile(dir.File("leases/" + name), text);
  }

  TempDir dir;
  AdapterSources sources;
};

const FakeInterface kLoopback{
    "lo",      1,  "00:00:00:00:00:00", IFF_UP | IFF_LOOPBACK | IFF_RUNNING,
    "unknown", -1, "127.0.0.1/8",       772};

TEST(AdapterInfoTest, ChoosesTheAdapterByTheSelectionRule) {
  struct Case {
    const char* name;
    std::vector<FakeInterface> interfaces;
    std::vector<FakeRoute> routes;
    std::string resolvConf;
    int expected;
    std::string chosen;  // empty: none
  };
  const std::vector<FakeRoute> dnsViaEth1 = {{"198.18.1.0", 24, "0.0.0.0", 2},
                                             {"198.18.2.0", 24, "0.0.0.0", 3},
                                             {"0.0.0.0", 0, "198.18.2.1", 3}};
  const Case cases[] = {
      {"a physical adapter reaching the DNS server beats a faster one",
       {kLoopback,
        {"eth0", 2, "02:00:00:00:00:01", kUpRunning, "up", 10000, "198.18.1.2/24"},
        {"eth1", 3, "02:00:00:00:00:02", kUpRunning, "up", 1000, "198.18.2.2/24"}},
       dnsViaEth1,
       "nameserver 198.18.9.9\n",
       0,
       "eth1"},
      {"without a DNS server the fastest wins",
       {{"eth0", 2, "02:00:00:00:00:01", kUpRunning, "up", 100, "198.18.1.2/24"},
        {"eth1", 3, "02:00:00:00:00:02", kUpRunning, "up", 1000, "198.18.2.2/24"}},
       dnsViaEth1,
       "",
       0,
       "eth1"},
      {"a loopback stub server is no preferred server",
       {{"eth0", 2, "02:00:00:00:00:01", kUpRunning, "up", 10000, "198.18.1.2/24"},
        {"eth1", 3, "02:00:00:00:00:02", kUpRunning, "up", 1000, "198.18.2.2/24"}},
       dnsViaEth1,
       "nameserver 127.0.0.53\n",
       0,
       "eth0"},
      {"a DNS server no adapter reaches falls back to the fastest",
       {{"eth0", 2, "02:00:00:00:00:01", kUpRunning, "up", 100, "198.18.1.2/24"},
        {"eth1", 3, "02:00:00:00:00:02", kUpRunning, "up", 1000, "198.18.2.2/24"}},
       {{"198.18.1.0", 24, "0.0.0.0", 2}, {"198.18.2.0", 24, "0.0.0.0", 3}},
       "nameserver 198.18.9.9\n",
       0,
       "eth1"},
      {"only virtual adapters: the engine chooses among them",
       {kLoopback,
        {"vm0", 2, "00:50:56:00:00:01", kUpRunning, "up", 1000, "198.18.1.2/24"},
        {"vm1", 3, "00:0c:29:00:00:02", kUpRunning, "up", 10000, "198.18.2.2/24"}},
       {},
       "",
       0,
       "vm1"},
      {"a physical adapter is chosen before a faster virtual one",
       {{"vm0", 2, "00:15:5d:00:00:01", kUpRunning, "up", 10000, "198.18.1.2/24"},
        {"eth0", 3, "02:00:00:00:00:02", kUpRunning, "up", 100, "198.18.2.2/24"}},
       {},
       "",
       0,
       "eth0"},
      {"no adapter up: the count already fails",
       {kLoopback,
        {"eth0", 2, "02:00:00:00:00:01", IFF_BROADCAST, "down", -1, ""},
        {"eth1", 3, "02:00:00:00:00:02", IFF_BROADCAST, "down", -1, ""}},
       {},
       "",
       kAdapterNoneUp,
       ""},
      {"physical adapters down while a virtual one is up",
       {{"eth0", 2, "02:00:00:00:00:01", IFF_BROADCAST, "down", -1, ""},
        {"vm0", 3, "00:16:3e:00:00:02", kUpRunning, "up", 1000, "198.18.2.2/24"}},
       {},
       "",
       kAdapterNoneUp,
       ""},
      {"up but without a link",
       {{"eth0", 2, "02:00:00:00:00:01", IFF_UP | IFF_BROADCAST, "down", -1, "198.18.1.2/24"}},
       {},
       "",
       kAdapterNoneOperational,
       ""},
      {"the loopback interface alone is no adapter", {kLoopback}, {}, "", kAdapterNone, ""},
      {"an interface without a MAC is never chosen",
       {{"tun0", 2, "", kUpRunning, "unknown", -1, "198.18.1.2/24", 65534},
        {"eth0", 3, "02:00:00:00:00:02", kUpRunning, "up", -1, "198.18.2.2/24"}},
       {},
       "",
       0,
       "eth0"},
      {"an adapter without an IPv4 address is passed over",
       {{"eth0", 2, "02:00:00:00:00:01", kUpRunning, "up", 10000, ""},
        {"br0", 3, "02:00:00:00:00:02", kUpRunning, "up", -1, "198.18.2.2/24"}},
       {},
       "",
       0,
       "br0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine(c.interfaces, c.routes, c.resolvConf);
    uint32_t count = 99, error = 0;
    EXPECT_EQ(AdapterInfoRead(kAdapterModeAll, 0, &count, nullptr, &error, machine.sources),
              c.expected);
    AdapterInfoBlock block;
    const int result =
        AdapterInfoRead(kAdapterModeAll, count, &count, &block, &error, machine.sources);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(block.recordCount, count);
    for (const AdapterRecord& r : block.records) {
      EXPECT_NE(r.name, "lo");
      EXPECT_NE(r.name, "tun0");
    }
    std::string address, mask;
    const int addressResult = AdapterAddressGet(address, mask);
    if (c.chosen.empty()) {
      EXPECT_EQ(addressResult, kAdapterNotChosen);
      EXPECT_EQ(block.chosenIndex, 0u);
    } else {
      ASSERT_FALSE(block.records.empty());
      EXPECT_EQ(block.records[0].name, c.chosen);
      EXPECT_EQ(block.addressText, block.records[0].ipAddress);
      EXPECT_EQ(addressResult, 0);
      EXPECT_EQ(address, block.records[0].ipAddress);
      EXPECT_EQ(mask, "255.255.255.0");
    }
  }
}

TEST(AdapterInfoTest, RecordsCarryTheAdapterSettingsInTheirOrder) {
  FakeMachine machine(
      {kLoopback,
       {"vm0", 2, "00:50:56:aa:bb:cc", kUpRunning, "up", 10000, "198.18.3.2/24"},
       {"eth1", 4, "02:00:00:00:00:04", kUpRunning, "up", 100, "198.18.4.2/24"},
       {"eth0", 3, "02:00:00:00:00:03", kUpRunning, "up", 1000, "198.18.1.2/24"}},
      {{"198.18.1.0", 24, "0.0.0.0", 3},
       {"0.0.0.0", 0, "198.18.1.1", 3, 100},
       {"0.0.0.0", 0, "198.18.1.254", 3, 50},
       {"198.18.4.0", 24, "0.0.0.0", 4}},
      "search corp.example other.example\nnameserver 198.18.1.53\nnameserver 198.18.4.53\n"
      "nameserver 198.18.7.53\n");
  // eth1 has a networkd lease naming its own DNS servers; eth0's come from resolv.conf.
  machine.Lease("4",
                "# managed by systemd\nADDRESS=198.18.4.2\nSERVER_ADDRESS=198.18.4.1\n"
                "DNS=198.18.4.60 198.18.4.61\nDOMAINNAME=lab.example\n");
  AdapterInfoBlock block;
  uint32_t count = 0, error = 0;
  ASSERT_EQ(AdapterInfoRead(kAdapterModeAll, 10, &count, &block, &error, machine.sources), 0);
  ASSERT_EQ(count, 3u);
  // Chosen first (eth0 reaches 198.18.1.53), then physical by index, then virtual.
  EXPECT_EQ(block.records[0].name, "eth0");
  EXPECT_EQ(block.records[1].name, "eth1");
  EXPECT_EQ(block.records[2].name, "vm0");
  EXPECT_EQ(block.chosenIndex, 3u);
  EXPECT_EQ(block.hostName, "fixture-host");
  EXPECT_EQ(block.domain, "corp.example");

  const AdapterRecord& eth0 = block.records[0];
  EXPECT_EQ(eth0.kind, kAdapterPhysical);
  EXPECT_EQ(eth0.interfaceType, platform::kInterfaceTypeEthernet);
  EXPECT_EQ(eth0.speed, 1000000000u);
  EXPECT_EQ(eth0.gateway, "198.18.1.254");  // the default route with the lower metric
  EXPECT_EQ(eth0.dnsServer1, "198.18.1.53");
  EXPECT_EQ(eth0.dnsServer2, "198.18.7.53");  // reached by the default route
  EXPECT_EQ(eth0.dhcpServer, "");
  EXPECT_FALSE(eth0.domainFromDhcp);
  EXPECT_EQ(eth0.mac[0], 0x02);
  EXPECT_EQ(eth0.mac[5], 0x03);

  const AdapterRecord& eth1 = block.records[1];
  EXPECT_EQ(eth1.dhcpServer, "198.18.4.1");
  EXPECT_EQ(eth1.dnsServer1, "198.18.4.60");
  EXPECT_EQ(eth1.dnsServer2, "198.18.4.61");
  EXPECT_EQ(eth1.domain, "lab.example");
  EXPECT_TRUE(eth1.domainFromDhcp);
  EXPECT_EQ(eth1.gateway, "");

  EXPECT_EQ(block.records[2].kind, kAdapterVirtual);

  // Mode 3 copies the physical adapters only; a capacity of 1 stops after the first.
  ASSERT_EQ(AdapterInfoRead(kAdapterModePhysical, 10, &count, &block, &error, machine.sources), 0);
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(AdapterInfoRead(kAdapterModeAll, 1, &count, &block, &error, machine.sources), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(block.records.size(), 1u);
}

TEST(AdapterInfoTest, ADhclientLeaseGivesTheDnsServerThatWins) {
  FakeMachine machine({{"eth0", 2, "02:00:00:00:00:01", kUpRunning, "up", 10000, "198.18.1.2/24"},
                       {"eth1", 3, "02:00:00:00:00:02", kUpRunning, "up", 100, "198.18.2.2/24"}},
                      {}, "nameserver 198.18.2.53\n");
  machine.Lease("dhclient.leases",
                "lease {\n  interface \"eth1\";\n  option dhcp-server-identifier 198.18.2.9;\n"
                "  option domain-name-servers 198.18.2.50;\n}\n"
                "lease {\n  interface \"eth1\";\n  fixed-address 198.18.2.2;\n"
                "  option dhcp-server-identifier 198.18.2.1;\n"
                "  option domain-name-servers 198.18.2.53, 198.18.2.54;\n"
                "  option domain-name \"site.example\";\n}\n");
  AdapterInfoBlock block;
  uint32_t count = 0;
  ASSERT_EQ(AdapterInfoRead(kAdapterModeAll, 10, &count, &block, nullptr, machine.sources), 0);
  EXPECT_EQ(block.records[0].name, "eth1");  // the later lease holds the preferred server
  EXPECT_EQ(block.records[0].dhcpServer, "198.18.2.1");
  EXPECT_EQ(block.records[0].dnsServer2, "198.18.2.54");
  EXPECT_EQ(block.domain, "site.example");
}

TEST(AdapterInfoTest, TheConfiguredAdapterIsUsedOrItsStateReported) {
  const std::vector<FakeInterface> interfaces = {
      {"eth0", 2, "02:00:00:00:00:01", kUpRunning, "up", 10000, "198.18.1.2/24"},
      {"eth1", 3, "02:00:00:00:00:02", kUpRunning, "up", 100, "198.18.2.2/24"},
      {"eth2", 4, "02:00:00:00:00:03", IFF_BROADCAST, "down", -1, ""},
      {"eth3", 5, "02:00:00:00:00:04", kUpRunning, "up", 100, ""}};
  struct Case {
    const char* adapter;
    int expected;
    int addressResult;
  };
  const Case cases[] = {{"eth1", 0, 0},
                        {"eth2", kAdapterNoneUp, kAdapterNotChosen},
                        {"eth9", kAdapterNone, kAdapterNotChosen},
                        {"eth3", 0, kAdapterNoneOperational}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adapter);
    FakeMachine machine(interfaces);
    machine.sources.adapterName = c.adapter;
    AdapterInfoBlock block;
    uint32_t count = 0;
    EXPECT_EQ(AdapterInfoRead(kAdapterModeAll, 10, &count, &block, nullptr, machine.sources),
              c.expected);
    if (c.expected == 0) {
      EXPECT_EQ(block.records[0].name, c.adapter);
    }
    std::string address, mask;
    EXPECT_EQ(AdapterAddressGet(address, mask), c.addressResult);
  }
}

TEST(AdapterInfoTest, AMissingInterfaceFolderFailsTheListing) {
  FakeMachine machine({});
  machine.sources.sysClassNet = machine.dir.File("absent");
  uint32_t count = 0, error = 0;
  EXPECT_EQ(AdapterInfoRead(kAdapterModeAll, 0, &count, nullptr, &error, machine.sources),
            kAdapterListFailed);
  EXPECT_EQ(error, 2u);
}

TEST(AdapterInfoTest, VirtualPrefixesAreThoseOfTheList) {
  const uint8_t virtualMacs[][6] = {{0x00, 0x05, 0x69, 1, 2, 3},
                                    {0x00, 0x16, 0x3E, 1, 2, 3},
                                    {0x00, 0x50, 0xF2, 0, 0, 0},
                                    {0x00, 0x0C, 0x14, 9, 9, 9}};
  for (const auto& mac : virtualMacs) EXPECT_TRUE(IsVirtualAdapterMac(mac));
  const uint8_t physicalMacs[][6] = {
      {0x02, 0x50, 0x56, 1, 2, 3}, {0x00, 0x50, 0x57, 1, 2, 3}, {0x52, 0x54, 0x00, 1, 2, 3}};
  for (const auto& mac : physicalMacs) EXPECT_FALSE(IsVirtualAdapterMac(mac));
}

}  // namespace
}  // namespace kestrin
