// The per-hub files as the manager reads them: bytes at their documented offsets, written out by
// hand from the formats, and the files' names and places.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/stamp.h"
#include "engine/core/folders.h"
#include "engine/switch_poll/switch_link_carry.h"
#include "engine/switch_poll/switch_poll_results.h"
#include "engine/switch_poll/switch_port_writers.h"
#include "platform/codepage.h"
#include "tests/engine/switch_poll/switch_poll_fixture.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {
namespace {

// Little-endian bytes of a value, as the file holds it.
std::string Le(uint64_t value, int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

class SwitchPortFilesTest : public SwitchPollFixture {
 protected:
  void SetUp() override {
    SwitchPollFixture::SetUp();
    Folders.devs = platform::Utf8ToUtf16(devs_.Path());
    hub_ = AddHub("198.18.1.2", 7);
    SwitchPollHubBegin(hub_);
    TrafficTableLoad({});
  }
  void TearDown() override { Folders.devs.clear(); }

  std::string Devs(const char* name) const { return ReadWholeFile(devs_.File(name)); }

  // Record `row` of a forwarding file (144 bytes each) holds `mac` at 40 and the address `host`
  // (0: none) at 32 in network order and at 36 in host order.
  static void RowIs(const std::string& file, size_t row, const uint8_t (&mac)[6], uint32_t host) {
    SCOPED_TRACE("record " + std::to_string(row));
    const size_t at = row * 144;
    EXPECT_EQ(file.substr(at + 40, 6), std::string(reinterpret_cast<const char*>(mac), 6));
    EXPECT_EQ(file.substr(at + 32, 4), Le(htonl(host), 4));
    EXPECT_EQ(file.substr(at + 36, 4), Le(host, 4));
  }

  TempDir devs_;
  TempDir log_;
};

TEST_F(SwitchPortFilesTest, TrafficFileBytes) {
  TrafficPortRecord& r = PollTables.traffic[0];
  r.ifIndex = 3;
  r.bridgePort = 2;
  r.ifType = 6;
  r.seen = kPortNew;
  r.excluded = 1;
  r.receiveAlerts = 0x0009;
  r.sendAlerts = 0x0010;
  r.previous.inOctets = 0x0102030405060708ull;
  r.previous.inDiscards = 0x11223344u;
  r.previous.outOctets = 0x0A0B0C0D0E0F1011ull;
  r.previous.outErrors = 0xAABBCCDDu;
  r.delta.inUnknownProtos = 0x55u;
  r.delta.outNUcastPkts = 0x66u;
  TrafficFileWrite(Hub().key);

  const std::string file = Devs("C6120102.SW.TRAFFIC");
  ASSERT_EQ(file.size(), 44400u);
  EXPECT_EQ(file.substr(0, 12),
            std::string("\x03\x00\x02\x00\x06\x00\x02\x01\x09\x00\x10\x00", 12));
  EXPECT_EQ(file.substr(12, 8), Le(0x0102030405060708ull, 8));  // inOctets
  EXPECT_EQ(file.substr(36, 4), Le(0x11223344u, 4));            // inDiscards
  EXPECT_EQ(file.substr(48, 8), Le(0x0A0B0C0D0E0F1011ull, 8));  // outOctets
  EXPECT_EQ(file.substr(76, 4), Le(0xAABBCCDDu, 4));            // outErrors
  EXPECT_EQ(file.substr(80 + 32, 4), Le(0x55u, 4));             // delta inUnknownProtos
  EXPECT_EQ(file.substr(80 + 52, 8), Le(0x66u, 8));             // delta outNUcastPkts
  // Record 2 is free: ifIndex and bridge port 0xFFFF, the rest 0.
  EXPECT_EQ(file.substr(148, 4), std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(file.substr(152, 144), std::string(144, '\0'));
}

TEST_F(SwitchPortFilesTest, ForwardingFileBytesAndOrder) {
  const uint8_t macA[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};
  const uint8_t macB[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0D};
  Interfaces({5, 6});
  Learned(macA, 2);
  Learned(macB, 1);
  Feed(kQueryNetToMedia, std::string(oid::kIpNetToMediaPhysAddress) + ".9.198.18.1.40",
       Mac(0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C));
  HubCrossing();
  ForwardingFilesWrite();

  const std::string file = Devs("C6120102.SW.DEVS");
  ASSERT_EQ(file.size(), 288u);
  // The row without an address comes first: MAC B.
  const std::string b = file.substr(0, 144);
  EXPECT_EQ(b.substr(40, 8), std::string("\x00\x1B\x21\x0A\x0B\x0D\x00\x00", 8));
  EXPECT_EQ(b.substr(32, 8), std::string(8, '\0'));
  const std::string a = file.substr(144, 144);
  EXPECT_EQ(a.substr(0, 2), Le(7, 2));                             // switch number
  EXPECT_EQ(a.substr(2, 2), Le(9, 2));                             // ARP ifIndex
  EXPECT_EQ(a.substr(4, 10), Le(6, 2) + std::string(8, '\xFF'));   // port ifIndexes
  EXPECT_EQ(a.substr(14, 10), Le(2, 2) + std::string(8, '\xFF'));  // bridge ports
  EXPECT_EQ(a.substr(24, 4), std::string("\x03\x06\x01\x01", 4));  // source, type, access, count
  EXPECT_EQ(a.substr(28, 4), std::string("\xC6\x12\x01\x02", 4));  // hub, network order
  EXPECT_EQ(a.substr(32, 4), std::string("\xC6\x12\x01\x28", 4));  // device, network order
  EXPECT_EQ(a.substr(36, 4), Le(0xC6120128u, 4));                  // device, host order
  EXPECT_EQ(a.substr(40, 8), std::string("\x00\x1B\x21\x0A\x0B\x0C\x00\x00", 8));
  EXPECT_EQ(a.substr(48, 4), std::string("\x01\x00\x01\x00", 4));  // hubs, known, access, 0
  EXPECT_EQ(a.substr(52, 52), Le(7, 2) + std::string(50, '\0'));
  EXPECT_EQ(a.substr(104, 40), std::string(40, '\0'));
}

// The poll of one hub after a port switch reads no router's ARP table: a device it finds no
// address for keeps the one the hub's file held, while an address this poll found stands and a
// MAC the hub no longer reports is not brought back.
TEST_F(SwitchPortFilesTest, APollOfOneHubKeepsTheAddressesItFindsNoneFor) {
  const uint8_t fromRouter[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x01};
  const uint8_t fromHub[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x02};
  const uint8_t gone[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x03};
  const uint8_t never[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x04};
  // The hub's file as the last search wrote it: 144-byte records, MAC at 40, the address in
  // network order at 32 and in host order at 36.
  auto record = [](const uint8_t(&mac)[6], uint32_t host) {
    std::string bytes(144, '\0');
    const uint32_t net = htonl(host);
    std::memcpy(bytes.data() + 32, &net, 4);
    std::memcpy(bytes.data() + 36, &host, 4);
    std::memcpy(bytes.data() + 40, mac, 6);
    return bytes;
  };
  WriteWholeFile(devs_.File("C6120102.SW.DEVS"), record(fromRouter, 0xC6120150u) +
                                                     record(fromHub, 0xC6120151u) +
                                                     record(gone, 0xC6120152u) + record(never, 0));

  Interfaces({5, 6});
  Learned(fromRouter, 1);
  Learned(fromHub, 2);
  Learned(never, 2);
  Feed(kQueryNetToMedia, std::string(oid::kIpNetToMediaPhysAddress) + ".9.198.18.1.61",
       Mac(0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x02));
  HubCrossing();
  ForwardingAddressFill();
  ForwardingFilesWrite(/*keepAddresses=*/true);

  const std::string file = Devs("C6120102.SW.DEVS");
  ASSERT_EQ(file.size(), 3u * 144);
  // Ascending by address: the MAC without one, this poll's address (.61), the kept one (.80).
  RowIs(file, 0, never, 0);
  RowIs(file, 1, fromHub, 0xC612013Du);
  RowIs(file, 2, fromRouter, 0xC6120150u);
}

// A port switched off and on: the poll after the switch-off wrote the hub's file without the MACs
// of that port, and the poll after the switch-on finds them again without an address (it reads
// no router's ARP table). Each takes the address the device list holds for it, unless the list
// says another device now holds that address; an address this poll found stands.
TEST_F(SwitchPortFilesTest, APollOfOneHubAfterAPortCameBackTakesTheDeviceListsAddresses) {
  TempDir install;
  Folders.install = platform::Utf8ToUtf16(install.Path());
  const uint8_t back[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0C, 0x01};
  const uint8_t taken[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0C, 0x02};
  const uint8_t found[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0C, 0x03};
  // device_list.all: 340-byte records, status at 8, the address in network order at 48, the MAC
  // at 176.
  auto device = [](const uint8_t(&mac)[6], uint32_t host, uint8_t status) {
    std::string bytes(340, '\0');
    const uint32_t net = htonl(host);
    bytes[8] = static_cast<char>(status);
    std::memcpy(bytes.data() + 48, &net, 4);
    std::memcpy(bytes.data() + 52, &host, 4);
    std::memcpy(bytes.data() + 176, mac, 6);
    return bytes;
  };
  WriteWholeFile(
      install.File("device_list.all"),
      device(back, 0xC6120120u, 1) + device(taken, 0xC6120121u, 5) + device(found, 0xC6120122u, 1));
  // The hub's file as the poll after the switch-off left it: none of the three.
  WriteWholeFile(devs_.File("C6120102.SW.DEVS"), std::string());

  Interfaces({5, 6});
  Learned(back, 1);
  Learned(taken, 1);
  Learned(found, 2);
  Feed(kQueryNetToMedia, std::string(oid::kIpNetToMediaPhysAddress) + ".9.198.18.1.61",
       Mac(0x00, 0x1B, 0x21, 0x0A, 0x0C, 0x03));
  ForwardingAddressFill();
  ForwardingFilesWrite(/*keepAddresses=*/true);
  Folders.install.clear();

  const std::string file = Devs("C6120102.SW.DEVS");
  ASSERT_EQ(file.size(), 3u * 144);
  // Ascending by address: the MAC whose listed address is another's (none), the one the list
  // gave (.32), the one this poll found (.61, not the list's .34).
  RowIs(file, 0, taken, 0);
  RowIs(file, 1, back, 0xC6120120u);
  RowIs(file, 2, found, 0xC612013Du);
}

TEST_F(SwitchPortFilesTest, LinkFileBytes) {
  const uint8_t mac[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};
  Interfaces({1});
  Learned(mac, 1);
  std::vector<LinkRecord> links;
  HubLinkRecords(links);
  LinkFileWrite(Hub().key, links);
  const std::string file = Devs("C6120102.SW.LINK");
  ASSERT_EQ(file.size(), 256u);
  EXPECT_EQ(file.substr(0, 8), std::string("\x00\x1B\x21\x0A\x0B\x0C\x00\x00", 8));
  EXPECT_EQ(file.substr(8), std::string(248, '\0'));
}

// The poll of one hub after a port switch fills in no names: a MAC the hub's last linked-device
// file holds keeps its record whole; one that file lacks (its port was off at the last search)
// takes the names of its ".name.dev", the workgroup cut to its 16 bytes without splitting a
// double-byte character; one without either is new to the stored list. A name file that is a
// link (a group member's, say, to a file of root's) is no device's names.
TEST_F(SwitchPortFilesTest, APollOfOneHubGivesItsLinkedDevicesTheNamesStoredForThem) {
  const uint8_t kept[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0D, 0x01};
  const uint8_t back[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0D, 0x02};
  const uint8_t fresh[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0D, 0x03};
  const uint8_t linked[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0D, 0x04};
  // The hub's LINK file as the last search left it: the MAC at 0, the DNS name at 8, byte 240
  // set (new to the list then).
  std::string keptRecord(256, '\0');
  std::memcpy(keptRecord.data(), kept, 6);
  std::memcpy(keptRecord.data() + 8, "kept.lab.example", 16);
  std::memcpy(keptRecord.data() + 120, "Kept Maker", 10);
  keptRecord[240] = 1;
  WriteWholeFile(devs_.File("C6120102.SW.LINK"), keptRecord);
  // ".name.dev", 600 bytes: DNS name at 264, NetBIOS name at 312, workgroup at 328, OS text at
  // 368, vendor at 400. The workgroup's 16th and 17th bytes are one double-byte character.
  std::string names(600, '\0');
  std::memcpy(names.data() + 264, "back.lab.example", 16);
  std::memcpy(names.data() + 312, "BACKPC", 6);
  std::memcpy(names.data() + 328, "WORKGROUP-ABCDE\x83\x41", 17);
  std::memcpy(names.data() + 368, "Network H/W", 11);
  std::memcpy(names.data() + 400, "Cisco Systems, Inc", 18);
  WriteWholeFile(devs_.File("00-1B-21-0A-0D-02.name.dev"), names);
  WriteWholeFile(devs_.File("elsewhere"), names);
  ASSERT_EQ(
      ::symlink(devs_.File("elsewhere").c_str(), devs_.File("00-1B-21-0A-0D-04.name.dev").c_str()),
      0);

  Interfaces({1});
  for (const auto* mac : {&kept, &back, &fresh, &linked}) Learned(*mac, 1);
  std::vector<LinkRecord> links;
  HubLinkRecords(links);
  LinkNamesCarry(Hub().key, links);
  LinkFileWrite(Hub().key, links);

  const std::string file = Devs("C6120102.SW.LINK");
  ASSERT_EQ(file.size(), 4u * 256);
  EXPECT_EQ(file.substr(0, 256), keptRecord);
  const std::string backRecord = file.substr(256, 256);
  EXPECT_EQ(backRecord.substr(0, 8), std::string("\x00\x1B\x21\x0A\x0D\x02\x00\x00", 8));
  EXPECT_EQ(backRecord.substr(8, 17), std::string("back.lab.example\0", 17));
  EXPECT_EQ(backRecord.substr(56, 7), std::string("BACKPC\0", 7));
  EXPECT_EQ(backRecord.substr(72, 16), std::string("WORKGROUP-ABCDE\0", 16));
  EXPECT_EQ(backRecord.substr(88, 12), std::string("Network H/W\0", 12));
  EXPECT_EQ(backRecord.substr(120, 19), std::string("Cisco Systems, Inc\0", 19));
  EXPECT_EQ(backRecord[240], 0);
  for (const size_t row : {size_t{2}, size_t{3}}) {
    SCOPED_TRACE("record " + std::to_string(row));
    const std::string record = file.substr(row * 256, 256);
    EXPECT_EQ(record.substr(8, 232), std::string(232, '\0'));
    EXPECT_EQ(record[240], 1);
  }
}

TEST_F(SwitchPortFilesTest, InterfaceLineAndItsHistory) {
  InterfaceRecord r;
  r.bridgePort = kNoBridgePort;
  r.ifIndex = 3;
  r.adminStatus = 1;
  r.operStatus = 2;
  r.ifType = 6;
  r.ifMtu = 1500;
  r.ifSpeed = 4294967295u;  // what a 10-gigabit port reports
  r.portName = "Gi 1/0/3,\r\nuplink";
  r.counters = {123456789012ull, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const uint8_t mac[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};
  std::memcpy(r.physAddress, mac, 6);
  const char* line =
      "65535,00003,1,2,0006,01500,004294967295,Gi 1/0/3   uplink,123456789012,2,3,4,5,6,7,8,9,"
      "10,11,00-1B-21-0A-0B-0C\r\n";
  EXPECT_EQ(InterfaceLineFormat(r), line);
  EXPECT_EQ(InterfaceHistoryLineFormat(0x2D5B1A40u, r), std::string("2D5B1A40,") + line);

  r.ifIndex = 70000;
  r.portName = "a\0b";
  EXPECT_EQ(InterfaceLineFormat(r).substr(0, 12), "65535,65535,");
}

TEST_F(SwitchPortFilesTest, InterfaceFilesGoToDevsAndTheMonthsHistory) {
  Interfaces({2, 1});
  StampRecordA stamp{};
  std::memcpy(stamp.text, "20240315103000", 14);
  const uint32_t scanTime = StampToSecondsA(stamp.text, 2000);
  InterfaceFilesWrite(scanTime, platform::Utf8ToUtf16(log_.Path()));
  InterfaceFilesWrite(scanTime + 60, platform::Utf8ToUtf16(log_.Path()));

  const std::string list = Devs("C6120102.SW.IFINDEX");
  // Ascending by ifIndex; the fixture put ifIndex 2 on bridge port 1 and ifIndex 1 on port 2.
  EXPECT_EQ(list.substr(0, 12), "00002,00001,");
  EXPECT_EQ(list.find("\r\n00001,00002,"), list.find("\r\n"));
  const std::string history = ReadWholeFile(log_.File("C6120102.SW.IFINDEX.03.his"));
  char first[16];
  std::snprintf(first, sizeof first, "%08X,", scanTime);
  char second[16];
  std::snprintf(second, sizeof second, "%08X,", scanTime + 60);
  EXPECT_EQ(history.substr(0, 9), first);
  // Appended, not replaced: two lines per poll.
  size_t lines = 0;
  for (size_t at = history.find("\r\n"); at != std::string::npos; at = history.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, 4u);
  EXPECT_NE(history.find(second), std::string::npos);
}

TEST_F(SwitchPortFilesTest, DefaultLayoutByAccessPorts) {
  LayoutFileWrite(0xC6120102u, 24);
  EXPECT_EQ(Devs("C6120102.SW.BASE"), "1L1\r\n");
  LayoutFileWrite(0xC6120102u, 25);
  EXPECT_EQ(Devs("C6120102.SW.BASE"), "2L1\r\n");
  EXPECT_FALSE(SwitchHasPortFiles(0xC6120102u));
  WriteWholeFile(devs_.File("C6120102.SW.IFINDEX"), "");
  EXPECT_TRUE(SwitchHasPortFiles(0xC6120102u));
}

TEST_F(SwitchPortFilesTest, AShortTrafficFileStartsFree) {
  WriteWholeFile(devs_.File("C6120102.SW.TRAFFIC"), std::string(148, '\x01'));
  TrafficFileLoad(0xC6120102u);
  for (const TrafficPortRecord& r : PollTables.traffic) {
    ASSERT_EQ(+r.ifIndex, kFreePort);
    ASSERT_EQ(+r.excluded, 0);
  }
}

// The Devs and log folders are writable by the whole group: a name there may be a link to a file
// the engine (root) must not touch, or a FIFO that would block a reader.
TEST_F(SwitchPortFilesTest, LinksAndFifosInTheSharedFoldersAreNeverFollowed) {
  TempDir outside;
  const std::string victim = outside.File("victim");
  WriteWholeFile(victim, "keep");
  ASSERT_EQ(::symlink(victim.c_str(), devs_.File("C6120102.SW.TRAFFIC").c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), devs_.File("C6120102.SW.BASE").c_str()), 0);
  ASSERT_EQ(::mkfifo(devs_.File("C6120102.SW.IFINDEX").c_str(), 0660), 0);
  Interfaces({1});
  StampRecordA stamp{};
  std::memcpy(stamp.text, "20240315103000", 14);
  const uint32_t scanTime = StampToSecondsA(stamp.text, 2000);
  ASSERT_EQ(::mkfifo(log_.File("C6120102.SW.IFINDEX.03.his").c_str(), 0660), 0);

  TrafficFileLoad(Hub().key);  // neither follows the link nor blocks
  TrafficFileWrite(Hub().key);
  LayoutFileWrite(Hub().key, 1);
  InterfaceFilesWrite(scanTime, platform::Utf8ToUtf16(log_.Path()));
  EXPECT_EQ(ReadWholeFile(victim), "keep");
  struct stat st {};
  ASSERT_EQ(::lstat(log_.File("C6120102.SW.IFINDEX.03.his").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace kestrin::testing
