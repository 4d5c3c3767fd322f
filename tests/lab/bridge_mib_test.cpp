// The BRIDGE-MIB helper on a bridge's sysfs folder made by the test, and its pass_persist
// dialogue with snmpd.

#include "tests/lab/bridge_mib.h"

#include <gtest/gtest.h>
#include <linux/if_bridge.h>

#include <filesystem>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace kestrin::lab {
namespace {

using testing::TempDir;
using testing::WriteWholeFile;

__fdb_entry FdbEntry(std::initializer_list<uint8_t> mac, int port, bool local) {
  __fdb_entry e{};
  std::copy(mac.begin(), mac.end(), e.mac_addr);
  e.port_no = static_cast<uint8_t>(port);
  e.port_hi = static_cast<uint8_t>(port >> 8);
  e.is_local = local ? 1 : 0;
  return e;
}

// A bridge "br" with ports p1 (port 1, ifindex 7) and p300 (port 300, ifindex 9).
void MakeBridge(const TempDir& dir) {
  namespace fs = std::filesystem;
  fs::create_directories(dir.File("br/brif"));
  WriteWholeFile(dir.File("br/address"), "02:4b:00:ff:00:01\n");
  const std::pair<const char*, const char*> ports[] = {{"p1", "0x1"}, {"p300", "0x12c"}};
  for (const auto& [name, number] : ports) {
    fs::create_directories(dir.File(std::string(name) + "/brport"));
    WriteWholeFile(dir.File(std::string(name) + "/brport/port_no"), std::string(number) + "\n");
    fs::create_directory_symlink("../../" + std::string(name) + "/brport",
                                 dir.File("br/brif/" + std::string(name)));
  }
  WriteWholeFile(dir.File("p1/ifindex"), "7\n");
  WriteWholeFile(dir.File("p300/ifindex"), "9\n");
  const __fdb_entry entries[] = {
      FdbEntry({0x02, 0x4b, 0x00, 0x00, 0x00, 0x02}, 300, false),
      FdbEntry({0xfe, 0x11, 0x22, 0x33, 0x44, 0x55}, 1, true),  // the bridge's own port
      FdbEntry({0x02, 0x4b, 0x00, 0x00, 0x00, 0x01}, 1, false),
      FdbEntry({0x02, 0x4b, 0x00, 0x00, 0x00, 0x01}, 300, false),  // a second row: first wins
  };
  WriteWholeFile(dir.File("br/brforward"),
                 std::string(reinterpret_cast<const char*>(entries), sizeof entries));
}

TEST(BridgeMibTest, ServesBridgePortsAndLearnedAddresses) {
  TempDir dir;
  MakeBridge(dir);
  const MibTable table = BridgeMibRead(dir.Path(), "br");
  const std::pair<const char*, MibValue> expected[] = {
      {".1.3.6.1.2.1.17.1.1.0", {"octet", "02 4b 00 ff 00 01"}},
      {".1.3.6.1.2.1.17.1.4.1.1.1", {"integer", "1"}},
      {".1.3.6.1.2.1.17.1.4.1.1.300", {"integer", "300"}},
      {".1.3.6.1.2.1.17.1.4.1.2.1", {"integer", "7"}},
      {".1.3.6.1.2.1.17.1.4.1.2.300", {"integer", "9"}},
      {".1.3.6.1.2.1.17.4.3.1.1.2.75.0.0.0.1", {"octet", "02 4b 00 00 00 01"}},
      {".1.3.6.1.2.1.17.4.3.1.1.2.75.0.0.0.2", {"octet", "02 4b 00 00 00 02"}},
      {".1.3.6.1.2.1.17.4.3.1.2.2.75.0.0.0.1", {"integer", "1"}},
      {".1.3.6.1.2.1.17.4.3.1.2.2.75.0.0.0.2", {"integer", "300"}},
  };
  ASSERT_EQ(table.size(), std::size(expected));
  auto it = table.begin();
  for (const auto& [oid, value] : expected) {
    SCOPED_TRACE(oid);
    EXPECT_EQ(OidText(it->first), oid);
    EXPECT_EQ(it->second.type, value.type);
    EXPECT_EQ(it->second.value, value.value);
    ++it;
  }
}

TEST(BridgeMibTest, MissingBridgeGivesEmptyTable) {
  TempDir dir;
  EXPECT_TRUE(BridgeMibRead(dir.Path(), "nobridge").empty());
}

MibTable SmallTable(const std::string&) {
  MibTable table;
  table[{1, 3, 6, 1, 2, 1, 17, 1, 1, 0}] = {"octet", "02 4b 00 ff 00 01"};
  table[{1, 3, 6, 1, 2, 1, 17, 4, 3, 1, 2, 2, 75, 0, 0, 0, 1}] = {"integer", "3"};
  return table;
}

TEST(BridgeMibTest, AnswersThePassPersistDialogue) {
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {"PING\n", "PONG\n"},
      {"get\n.1.3.6.1.2.1.17.1.1.0\n", ".1.3.6.1.2.1.17.1.1.0\noctet\n02 4b 00 ff 00 01\n"},
      {"get\n.1.3.6.1.2.1.17.1.1\n", "NONE\n"},
      {"getnext\n.1.3.6.1.2.1.17\n", ".1.3.6.1.2.1.17.1.1.0\noctet\n02 4b 00 ff 00 01\n"},
      {"getnext\n.1.3.6.1.2.1.17.1.1.0\n", ".1.3.6.1.2.1.17.4.3.1.2.2.75.0.0.0.1\ninteger\n3\n"},
      {"getnext\n.1.3.6.1.2.1.17.4.3.1.2.2.75.0.0.0.1\n", "NONE\n"},
      {"set\n.1.3.6.1.2.1.17.1.1.0\ninteger 5\n", "not-writable\n"},
      {"get\n.1.3..6\n", "NONE\n"},
      {"walk\n.1.3.6\n", "NONE\n"},
      {"get\n1.3.6.1.2.1.17.1.1.0\r\n", ".1.3.6.1.2.1.17.1.1.0\noctet\n02 4b 00 ff 00 01\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    std::istringstream in(c.request);
    std::ostringstream out;
    PassPersistServe(in, out, SmallTable, "br", 1000);
    EXPECT_EQ(out.str(), c.answer);
  }
}

TEST(BridgeMibTest, ParsesOnlyWellFormedOids) {
  Oid oid;
  EXPECT_TRUE(ParseOid(".1.3.6", oid));
  EXPECT_EQ(oid, (Oid{1, 3, 6}));
  EXPECT_TRUE(ParseOid("1.3.4294967295", oid));
  for (const char* bad : {"", ".", "1..3", "1.3.", "1.x", "1.3.4294967296", "1.3.99999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseOid(bad, oid));
  }
}

}  // namespace
}  // namespace kestrin::lab
