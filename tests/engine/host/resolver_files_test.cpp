#include "engine/host/resolver_files.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

uint32_t Net(const char* text) { return inet_addr(text); }

TEST(ResolverFilesTest, ResolvConfGivesServersAndDomain) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint32_t> servers;
    std::string domain;
  };
  const Case cases[] = {
      {"plain",
       "nameserver 198.18.0.1\nnameserver 198.18.0.2\n",
       {Net("198.18.0.1"), Net("198.18.0.2")},
       ""},
      {"search gives the domain",
       "search a.example b.example\nnameserver 198.18.0.1",
       {Net("198.18.0.1")},
       "a.example"},
      {"domain beats search", "search s.example\ndomain d.example\n", {}, "d.example"},
      {"comments, IPv6 and junk are skipped",
       "# nameserver 198.18.0.9\n; x\nnameserver fe80::1\nnameserver 999.1.1.1\n"
       "nameserver\nnameserver\t198.18.0.3 \r\noptions edns0\n",
       {Net("198.18.0.3")},
       ""},
      {"empty", "", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResolverSettings settings = ResolvConfParse(c.text);
    EXPECT_EQ(settings.nameservers, c.servers);
    EXPECT_EQ(settings.domain, c.domain);
  }
}

TEST(ResolverFilesTest, LeasesInBothFormsNameTheirInterface) {
  auto leases = DhcpLeaseParse(
      "SERVER_ADDRESS=198.18.0.1\nDNS=198.18.0.2 198.18.0.3\nDOMAINNAME=\"x.example\"\n", "7");
  ASSERT_EQ(leases.size(), 1u);
  EXPECT_EQ(leases[0].interfaceIndex, 7u);
  EXPECT_EQ(leases[0].serverNet, Net("198.18.0.1"));
  EXPECT_EQ(leases[0].nameserversNet,
            (std::vector<uint32_t>{Net("198.18.0.2"), Net("198.18.0.3")}));
  EXPECT_EQ(leases[0].domain, "x.example");

  leases = DhcpLeaseParse("SERVER_ADDRESS=198.18.0.1\n", "internal-1234-abcd-enp3s0.lease");
  ASSERT_EQ(leases.size(), 1u);
  EXPECT_EQ(leases[0].interfaceName, "enp3s0");

  // A KEY=VALUE file that names no interface is no lease.
  EXPECT_TRUE(DhcpLeaseParse("SERVER_ADDRESS=198.18.0.1\n", "notes.txt").empty());

  leases = DhcpLeaseParse(
      "default-duid \"x\";\nlease {\n interface \"eth0\";\n option routers 198.18.0.1;\n"
      " option dhcp-server-identifier 198.18.0.5;\n}\nlease {\n interface \"eth1\";\n"
      " option domain-name-servers 198.18.1.1,198.18.1.2;\n option domain-name \"y.example\";\n",
      "dhclient.leases");  // the last block is cut short
  ASSERT_EQ(leases.size(), 2u);
  EXPECT_EQ(leases[0].interfaceName, "eth0");
  EXPECT_EQ(leases[0].serverNet, Net("198.18.0.5"));
  EXPECT_EQ(leases[1].interfaceName, "eth1");
  EXPECT_EQ(leases[1].nameserversNet.size(), 2u);
  EXPECT_EQ(leases[1].domain, "y.example");
}

TEST(ResolverFilesTest, AStubResolverDefersToTheNextFile) {
  testing::TempDir dir;
  testing::WriteWholeFile(dir.File("stub"), "nameserver 127.0.0.53\n");
  testing::WriteWholeFile(dir.File("uplink"), "nameserver 198.18.0.53\n");
  EXPECT_EQ(ResolverSettingsRead({dir.File("stub"), dir.File("uplink")}).nameservers,
            std::vector<uint32_t>{Net("198.18.0.53")});
  EXPECT_EQ(ResolverSettingsRead({dir.File("stub"), dir.File("missing")}).nameservers,
            std::vector<uint32_t>{Net("127.0.0.53")});
  EXPECT_TRUE(ResolverSettingsRead({dir.File("missing")}).nameservers.empty());
}

// A FIFO or a device where a resolver or lease file is expected is passed over without being
// opened (a FIFO opened for reading would hold the engine's start).
TEST(ResolverFilesTest, OnlyRegularFilesAreRead) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(dir.File("fifo").c_str(), dir.File("linked-fifo").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.File("device").c_str()), 0);
  testing::WriteWholeFile(dir.File("uplink"), "nameserver 198.18.0.53\n");
  ::alarm(20);
  EXPECT_EQ(ResolverSettingsRead(
                {dir.File("fifo"), dir.File("linked-fifo"), dir.File("device"), dir.File("uplink")})
                .nameservers,
            std::vector<uint32_t>{Net("198.18.0.53")});
  ASSERT_EQ(::mkdir(dir.File("leases").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.File("leases/2").c_str(), 0644), 0);
  EXPECT_TRUE(DhcpLeasesRead({dir.File("leases")}).empty());
  ::alarm(0);
}

}  // namespace
}  // namespace kestrin
