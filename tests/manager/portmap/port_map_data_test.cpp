// The port map's picture of a hub from hand-made files in a temp folder: the descriptor from the
// settings record and the ".swh" file, the port tables from the interface list, the traffic file
// and the forwarding file, the linked-device image, and the layout file. Bytes are written at the
// documented offsets, not through the records' structs.

#include "manager/portmap/port_map_data.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "manager/portmap/port_layout.h"
#include "tests/manager/engine_file_bytes.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace testing;

constexpr uint32_t kHubKey = 0xC6120309;  // 198.18.3.9

std::u16string Utf16(const std::string& path) { return {path.begin(), path.end()}; }

// One line of the interface list of an Ethernet port named after its ifIndex.
std::string Line(int ifIndex, char admin, char oper) {
  return InterfaceListLine(1, ifIndex, admin, oper, 6, "port " + std::to_string(ifIndex));
}

// The traffic file: 300 records of 148 bytes, free ones with ifIndex 0xFFFF.
std::string TrafficFile() {
  std::string bytes(300 * 148, '\0');
  for (int i = 0; i < 300; ++i) Put16(bytes, i * 148, 0xFFFF);
  return bytes;
}

// One forwarding record of 144 bytes naming up to five port ifIndexes.
std::string Forwarding(std::initializer_list<uint16_t> ports, const uint8_t (&mac)[6]) {
  std::string bytes(144, '\0');
  for (int i = 0; i < 5; ++i) Put16(bytes, 4 + 2 * i, 0xFFFF);
  int i = 0;
  for (uint16_t port : ports) Put16(bytes, 4 + 2 * i++, port);
  for (int k = 0; k < 6; ++k) Put8(bytes, 40 + k, mac[k]);
  return bytes;
}

class PortMapDataTest : public ::testing::Test {
 protected:
  PortMapDataTest() {
    for (const char* folder : {"project", "project/ABCD", "devs"}) {
      ::mkdir(dir.File(folder).c_str(), 0770);
    }
    project = Utf16(dir.File("project"));
    devs = Utf16(dir.File("devs"));
  }

  std::string DevsFile(const char* suffix) const {
    char name[32];
    std::snprintf(name, sizeof name, "C6120309%s", suffix);
    return dir.File("devs/") + name;
  }
  void Swh(uint16_t number, const std::string& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "project/ABCD/%05u.swh", number);
    WriteWholeFile(dir.File(name), bytes);
  }

  TempDir dir;
  std::u16string project;
  std::u16string devs;
};

TEST_F(PortMapDataTest, DescriptorTakesRegistrationAndLastSearchState) {
  ControlRecord record{};
  AddGroup(record, 3, "north", {{{198, 18, 1, 1}, 4, "hub-a"}});
  AddGroup(record, 8, "south", {{{198, 18, 3, 9}, 7, "hub-b"}});
  std::string swh = SwhFile(7, "$1,$Model X\r\nsecond line$2,$Vendor Y");
  Put8(swh, 0x00, 1);                                      // answered
  Put8(swh, 0x4C, 55);                                     // CPU %
  Put8(swh, 0x4D, 60);                                     // memory %
  Put8(swh, 0x4E, 42);                                     // temperature
  PutText(swh, 0x54, std::string("\xC6\x12\x03\x01", 4));  // next hop 198.18.3.1
  Put16(swh, 0x74, 20);                                    // access ports
  Put16(swh, 0x76, 26);                                    // ifNumber
  Put8(swh, 0x7A, 0x05);  // temperature and memory over their thresholds
  PutText(swh, 0xC8, std::string("\xC6\x12\x03\xFE", 4));  // gateway 198.18.3.254
  Swh(7, swh);

  PortMapDescriptor d;
  LoadSwitchDescriptor(record, project, 7, d);
  const SwitchEntry& e = d.Entry();
  EXPECT_EQ(e.address[0], 198);
  EXPECT_EQ(e.address[3], 9);
  EXPECT_EQ(d.Key(), kHubKey);
  EXPECT_EQ(e.switchNumber, 7);
  EXPECT_STREQ(e.writeCommunity, "mendora");
  EXPECT_STREQ(e.name, "hub-b");
  EXPECT_EQ(e.groupId, 8);
  EXPECT_EQ(d.row.groupName, "south");
  EXPECT_EQ(e.searchState, 1);
  EXPECT_EQ(e.cpuPercent, 55);
  EXPECT_EQ(e.memoryPercent, 60);
  EXPECT_EQ(e.temperature, 42);
  const auto* hop = reinterpret_cast<const uint8_t*>(&e.nextHopNet);
  EXPECT_EQ(hop[3], 1);
  const auto* gateway = reinterpret_cast<const uint8_t*>(&e.hubGatewayNet);
  EXPECT_EQ(gateway[3], 0xFE);
  EXPECT_EQ(d.PhysicalPorts(), 20);
  EXPECT_EQ(e.interfaces, 26);
  EXPECT_TRUE(d.overTemperature);
  EXPECT_FALSE(d.overCpu);
  EXPECT_TRUE(d.overMemory);
  EXPECT_EQ(d.row.model, "Model X");  // cut at its CR
  EXPECT_EQ(d.row.vendor, "Vendor Y");
}

TEST_F(PortMapDataTest, DescriptorOfAnUnknownOrUnsearchedHubStaysEmpty) {
  ControlRecord record{};
  AddGroup(record, 3, "north", {{{198, 18, 3, 9}, 7, "hub-b"}, {{198, 18, 3, 10}, 8, "hub-c"}});
  // Hub 8's file names no hub (switch number 0): its other bytes are ignored.
  std::string unsearched = SwhFile(0, "$1,$Model$2,$Vendor");
  Put8(unsearched, 0x00, 1);
  Put16(unsearched, 0x74, 24);
  Swh(8, unsearched);

  PortMapDescriptor d;
  LoadSwitchDescriptor(record, project, 99, d);  // no such hub
  EXPECT_EQ(d.Key(), 0u);
  EXPECT_EQ(d.Entry().address[0], 0);
  EXPECT_EQ(d.PhysicalPorts(), 0);

  LoadSwitchDescriptor(record, project, 7, d);  // registered, no ".swh"
  EXPECT_EQ(d.Key(), kHubKey);
  EXPECT_EQ(d.Entry().searchState, 0);
  EXPECT_EQ(d.PhysicalPorts(), 0);

  LoadSwitchDescriptor(record, project, 8, d);
  EXPECT_EQ(d.Key(), 0xC612030Au);
  EXPECT_EQ(d.Entry().searchState, 0);
  EXPECT_EQ(d.PhysicalPorts(), 0);
  EXPECT_EQ(d.row.model, "");
  EXPECT_EQ(d.row.vendor, "");
}

TEST_F(PortMapDataTest, DescriptorTextWithoutVendorMarkIsAllModel) {
  ControlRecord record{};
  AddGroup(record, 3, "north", {{{198, 18, 3, 9}, 7, "hub-b"}});
  Swh(7, SwhFile(7, "$1,$Only a model text"));
  PortMapDescriptor d;
  LoadSwitchDescriptor(record, project, 7, d);
  EXPECT_EQ(d.row.model, "Only a model text");
  EXPECT_EQ(d.row.vendor, "");
}

TEST_F(PortMapDataTest, PortTablesTakeStatesAlertsAndLinkedPorts) {
  WriteWholeFile(DevsFile(".SW.IFINDEX"), Line(1, '1', '1') + Line(2, '1', '1') +
                                              Line(3, '2', '2') + Line(5, '1', '7') +
                                              Line(6, '0', '0') + Line(7, '3', '3'));
  std::string traffic = TrafficFile();
  for (int i = 0; i < 4; ++i) Put16(traffic, i * 148, static_cast<uint16_t>(i + 1));
  Put8(traffic, 0 * 148 + 7, 1);         // port 1 excluded from traffic alerts
  Put16(traffic, 1 * 148 + 8, 0x0008);   // port 2: receive alert bits
  Put16(traffic, 2 * 148 + 10, 0x0001);  // port 3: send alert bits, though the line says down
  WriteWholeFile(DevsFile(".SW.TRAFFIC"), traffic);
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  WriteWholeFile(DevsFile(".SW.DEVS"),
                 Forwarding({2}, mac) + Forwarding({99}, mac) + Forwarding({5, 2}, mac));

  PortTables tables;
  EXPECT_EQ(LoadPortTables(devs, kHubKey, tables), 3);
  ASSERT_EQ(tables.count, 6);
  struct Expected {
    uint16_t ifIndex;
    uint8_t admin, oper, alertCheck;
    uint16_t hasDevices;
  } const expected[] = {
      {1, 1, 1, 1, 0}, {2, 1, 3, 0, 1},
      {3, 2, 3, 0, 0}, {5, 1, 2, 0, 1},  // any oper byte but '1' reads as down
      {6, 0, 0, 0, 0},                   // states the agent did not give are unknown
      {7, 2, 2, 0, 0},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tables.ifIndex[i], expected[i].ifIndex);
    EXPECT_EQ(tables.portAdminState[i], expected[i].admin);
    EXPECT_EQ(tables.portOperState[i], expected[i].oper);
    EXPECT_EQ(tables.alertCheck[i], expected[i].alertCheck);
    EXPECT_EQ(tables.hasDevices[i], expected[i].hasDevices);
  }
}

TEST_F(PortMapDataTest, PortTablesTakeTheWholeRecordsOfAShortTrafficFile) {
  WriteWholeFile(DevsFile(".SW.IFINDEX"), Line(1, '1', '1') + Line(2, '1', '1'));
  PortTables tables;
  EXPECT_EQ(LoadPortTables(devs, kHubKey, tables), -1);  // no forwarding file: count unchanged
  ASSERT_EQ(tables.count, 2);
  EXPECT_EQ(tables.portOperState[0], kPortStateUp);

  // A traffic file cut inside its second record: the first record counts, the second does not.
  std::string traffic = TrafficFile();
  Put8(traffic, 7, 1);
  Put16(traffic, 8, 0x0001);
  Put8(traffic, 148 + 7, 1);
  Put16(traffic, 148 + 10, 0x0010);
  WriteWholeFile(DevsFile(".SW.TRAFFIC"), traffic.substr(0, 148 + 100));
  LoadPortTables(devs, kHubKey, tables);
  EXPECT_EQ(tables.alertCheck[0], 1);
  EXPECT_EQ(tables.portOperState[0], kPortStateTrafficAlert);
  EXPECT_EQ(tables.alertCheck[1], 0);
  EXPECT_EQ(tables.portOperState[1], kPortStateUp);
  TrafficImage image;
  EXPECT_EQ(TrafficImageRead(devs, kHubKey, image), 1);
}

TEST_F(PortMapDataTest, PortTablesHoldTheFirst256Lines) {
  std::string list;
  for (int i = 1; i <= 300; ++i) list += Line(i, '1', '1');
  WriteWholeFile(DevsFile(".SW.IFINDEX"), list);
  PortTables tables;
  LoadPortTables(devs, kHubKey, tables);
  EXPECT_EQ(tables.count, 256);
  EXPECT_EQ(tables.ifIndex[255], 256);
}

TEST_F(PortMapDataTest, ReloadClearsPortsWhoseDevicesLeft) {
  WriteWholeFile(DevsFile(".SW.IFINDEX"), Line(1, '1', '1') + Line(2, '1', '1'));
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  WriteWholeFile(DevsFile(".SW.DEVS"), Forwarding({1}, mac) + Forwarding({2}, mac));
  PortTables tables;
  EXPECT_EQ(LoadPortTables(devs, kHubKey, tables), 2);
  EXPECT_EQ(tables.hasDevices[1], 1);
  WriteWholeFile(DevsFile(".SW.DEVS"), Forwarding({1}, mac) + std::string(100, '\x01'));
  EXPECT_EQ(LoadPortTables(devs, kHubKey, tables), 1);  // a part record is not counted
  EXPECT_EQ(tables.hasDevices[0], 1);
  EXPECT_EQ(tables.hasDevices[1], 0);
}

TEST_F(PortMapDataTest, MissingInterfaceListLeavesTablesEmptyButCountsDevices) {
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  WriteWholeFile(DevsFile(".SW.DEVS"), Forwarding({1}, mac));
  PortTables tables;
  EXPECT_EQ(LoadPortTables(devs, kHubKey, tables), 1);
  EXPECT_EQ(tables.count, 0);
}

TEST_F(PortMapDataTest, LinksAndFifosAtTheFileNamesReadAsMissing) {
  // A group member puts a link to a readable file and a FIFO where the engine's files belong.
  WriteWholeFile(dir.File("elsewhere"), Line(1, '1', '1'));
  ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), DevsFile(".SW.IFINDEX").c_str()), 0);
  ASSERT_EQ(::mkfifo(DevsFile(".SW.DEVS").c_str(), 0660), 0);
  ASSERT_EQ(::mkfifo(DevsFile(".SW.LINK").c_str(), 0660), 0);
  ASSERT_EQ(::mkfifo(DevsFile(".SW.BASE").c_str(), 0660), 0);
  PortTables tables;
  EXPECT_EQ(LoadPortTables(devs, kHubKey, tables), -1);
  EXPECT_EQ(tables.count, 0);
  LinkImage image;
  LinkImageRead(devs, kHubKey, true, image);
  EXPECT_FALSE(image.inUse);
  PortLayout layout;
  EXPECT_FALSE(PortLayoutRead(devs, kHubKey, 30, layout));
  EXPECT_EQ(layout, (PortLayout{2, kStartLeft, kPortMapUpper}));
  EXPECT_NE(PortLayoutWrite(devs, kHubKey, PortLayout{1, kStartLeft, 1}), 0);
}

// One 256-byte record of the linked-device file.
std::string LinkRecordBytes(const uint8_t (&mac)[6], const std::string& dns, uint8_t fresh) {
  std::string bytes(256, '\0');
  for (int k = 0; k < 6; ++k) Put8(bytes, k, mac[k]);
  PutText(bytes, 8, dns);
  Put8(bytes, 240, fresh);
  return bytes;
}

TEST_F(PortMapDataTest, LinkImageIsInUseFromOneWholeRecordAtOpening) {
  const uint8_t a[6] = {0x02, 0, 0, 0, 0, 0xA};
  const uint8_t b[6] = {0x02, 0, 0, 0, 0, 0xB};
  WriteWholeFile(DevsFile(".SW.LINK"),
                 LinkRecordBytes(a, "alpha", 0) + LinkRecordBytes(b, "beta", 1) + "tail");
  LinkImage image;
  LinkImageRead(devs, kHubKey, true, image);
  ASSERT_TRUE(image.inUse);
  ASSERT_EQ(image.InUse().size(), 2u);  // the part record at the end is not read
  EXPECT_STREQ(image.InUse()[1].dnsName, "beta");
  EXPECT_EQ(image.InUse()[1].notStored, 1);

  // Later reads keep the decision made at opening, also when the file is gone.
  ::unlink(DevsFile(".SW.LINK").c_str());
  LinkImageRead(devs, kHubKey, false, image);
  EXPECT_TRUE(image.inUse);
  EXPECT_TRUE(image.InUse().empty());

  // Fewer than 256 bytes at opening: no image, and a later read does not put it in use.
  WriteWholeFile(DevsFile(".SW.LINK"), LinkRecordBytes(a, "alpha", 0).substr(0, 255));
  LinkImageRead(devs, kHubKey, true, image);
  EXPECT_FALSE(image.inUse);
  WriteWholeFile(DevsFile(".SW.LINK"), LinkRecordBytes(a, "alpha", 0));
  LinkImageRead(devs, kHubKey, false, image);
  EXPECT_FALSE(image.inUse);
  EXPECT_TRUE(image.InUse().empty());
}

TEST(PortLayoutTest, BytesReadAndWrittenByTheirRules) {
  struct Case {
    std::string bytes;
    PortLayout layout;
  } const reads[] = {
      {"1L1\r\n", {1, kStartLeft, kPortMapUpper}},
      {"2R3\r\n", {2, kStartRight, kPortMapUpperLower}},
      {"2L2\r\n", {2, kStartLeft, kPortMapLower}},
      {"xx9\r\n", {2, kStartRight, kPortMapLowerUpper}},
      {"1l0\r\n", {1, kStartRight, kPortMapLowerUpper}},
  };
  for (const Case& c : reads) {
    SCOPED_TRACE(c.bytes);
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(PortLayoutParse(std::span(data, c.bytes.size())), c.layout);
  }
  struct Write {
    PortLayout layout;
    const char* bytes;
  } const writes[] = {
      {{1, kStartRight, kPortMapUpper}, "1R1\r\n"},
      {{2, kStartLeft, kPortMapLowerUpper}, "2L4\r\n"},
      {{2, kStartRight, 7}, "2R4\r\n"},
  };
  for (const Write& w : writes) {
    const std::array<char, 5> bytes = PortLayoutBytes(w.layout);
    EXPECT_EQ(std::string(bytes.data(), 5), w.bytes);
  }
  EXPECT_EQ(PortLayoutDefault(24), (PortLayout{1, kStartLeft, kPortMapUpper}));
  EXPECT_EQ(PortLayoutDefault(25), (PortLayout{2, kStartLeft, kPortMapUpper}));
}

TEST_F(PortMapDataTest, LayoutIsWrittenOnlyIntoAnExistingFile) {
  PortLayout layout;
  EXPECT_FALSE(PortLayoutRead(devs, kHubKey, 20, layout));
  EXPECT_EQ(layout, (PortLayout{1, kStartLeft, kPortMapUpper}));
  EXPECT_NE(PortLayoutWrite(devs, kHubKey, PortLayout{2, kStartRight, 3}), 0);
  EXPECT_FALSE(FileExists(DevsFile(".SW.BASE")));

  WriteWholeFile(DevsFile(".SW.BASE"), "2R3\r\n");
  EXPECT_TRUE(PortLayoutRead(devs, kHubKey, 20, layout));
  EXPECT_EQ(layout, (PortLayout{2, kStartRight, kPortMapUpperLower}));
  EXPECT_EQ(PortLayoutWrite(devs, kHubKey, PortLayout{1, kStartRight, 1}), 0);
  EXPECT_EQ(ReadWholeFile(DevsFile(".SW.BASE")), "1R1\r\n");

  WriteWholeFile(DevsFile(".SW.BASE"), "2R3");  // short: the default
  EXPECT_FALSE(PortLayoutRead(devs, kHubKey, 30, layout));
  EXPECT_EQ(layout, (PortLayout{2, kStartLeft, kPortMapUpper}));
}

}  // namespace
}  // namespace kestrin
