#include "common/alert_device_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kestrin {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

AlertSlots Slots(std::string dns, std::string os, std::string netbios, std::string workgroup,
                 std::string vendor, std::string user, std::string description) {
  return {dns, os, netbios, workgroup, vendor, user, description};
}

TEST(AlertDeviceRecordTest, RecordBytesFollowTheLayout) {
  DeviceListRecord head{};
  head.alertFoundBy = 0x21;
  head.firstStoredNow = 1;
  head.alertSizeWord = 0x80010203;
  head.status = 1;
  head.deviceId = 0x4A000001;
  head.mac[0] = 0x00;
  head.mac[1] = 0x1C;
  head.mac[2] = 0x14;
  std::strcpy(head.addressText, "198.18.0.11");
  std::string file;
  ASSERT_TRUE(AlertRecordAppend(
      head, Slots("h1.lab", "Linux", "", "", "VMware, Inc.", "", "Linux h1 6.1"), file));

  const std::string text =
      "$1,$h1.lab$2,$Linux$3,$--------$4,$--------$5,$VMware, Inc.$6,$--------"
      "$7,$Linux h1 6.1#----#\r\n";
  ASSERT_EQ(file.size(), 296 + text.size());
  const size_t length = 296 + text.size();
  EXPECT_EQ(static_cast<uint8_t>(file[0]), length & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(file[1]), length >> 8);
  EXPECT_EQ(file.substr(2, 6), std::string("\x21\x01\x03\x02\x01\x80", 6));
  EXPECT_EQ(file[8], 1);
  EXPECT_EQ(file.substr(20, 4), std::string("\x01\x00\x00\x4A", 4));
  EXPECT_EQ(file.substr(176, 3), std::string("\x00\x1C\x14", 3));
  EXPECT_EQ(file.substr(184, 12), std::string("198.18.0.11\0", 12));
  EXPECT_EQ(file.substr(296), text);
}

TEST(AlertDeviceRecordTest, SlotsSurviveRepeatedWriteAndRead) {
  const std::vector<AlertSlots> cases = {
      Slots("a.lab", "Windows 10", "PC-A", "WORKGROUP", "Apple, Inc.", "desk 4", "descr"),
      Slots("", "", "", "", "", "", ""),
      Slots("", "", "", "", "", "", "ends in a dollar $"),
      Slots("x", "", "", "", "", "", "#----#"),  // a text that is itself the end mark
      Slots("", "UNIX Machine", "", "", "", "", "two  blanks"),
  };
  for (const AlertSlots& original : cases) {
    SCOPED_TRACE(original[kSlotDnsName] + "|" + original[kSlotSystemDescription]);
    AlertSlots slots = original;
    for (int cycle = 0; cycle < 3; ++cycle) {
      std::string file;
      ASSERT_TRUE(AlertRecordAppend(DeviceListRecord{}, slots, file));
      const std::vector<AlertRecord> read = AlertListParse(Bytes(file));
      ASSERT_EQ(read.size(), 1u);
      slots = read[0].slots;
      EXPECT_EQ(slots, original) << "cycle " << cycle;
    }
  }
}

TEST(AlertDeviceRecordTest, OutsideTextCannotShiftTheSlots) {
  // A NetBIOS or DNS answer is outside input: a line end or a marker in it must not end the
  // line or start a slot of its own.
  const AlertSlots hostile =
      Slots("evil$2,$x", "os\r\nnext", "NB$7,", "wg\n", "$1,$3,", "user", "descr\r");
  std::string file;
  ASSERT_TRUE(AlertRecordAppend(DeviceListRecord{}, hostile, file));
  const std::string text = file.substr(296);
  EXPECT_EQ(text.find('\r'), text.size() - 2);
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  const std::vector<AlertRecord> read = AlertListParse(Bytes(file));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].slots,
            Slots("evil?2,$x", "os  next", "NB?7,", "wg ", "?1,?3,", "user", "descr "));
}

TEST(AlertDeviceRecordTest, ReaderFindsSlotsAsTheManagerDoes) {
  // The manager reads the slots as they stand: the empty mark stays and the last slot keeps the
  // end mark; the engine's normalised reading gives back what was written.
  const std::string text = "$1,$host$2,$--------$7,$descr#----#\r\nafter";
  const AlertSlots raw = AlertTextParse(text, false);
  EXPECT_EQ(raw[kSlotDnsName], "host");
  EXPECT_EQ(raw[kSlotOsText], "--------");
  EXPECT_EQ(raw[kSlotNetbiosName], "");
  EXPECT_EQ(raw[kSlotSystemDescription], "descr#----#");
  const AlertSlots normal = AlertTextParse(text, true);
  EXPECT_EQ(normal[kSlotOsText], "");
  EXPECT_EQ(normal[kSlotSystemDescription], "descr");
  // Slots may come in any order; text before the first marker belongs to none.
  const AlertSlots shuffled = AlertTextParse("junk$5,$vendor$1,$dns", true);
  EXPECT_EQ(shuffled[kSlotVendor], "vendor");
  EXPECT_EQ(shuffled[kSlotDnsName], "dns");
}

TEST(AlertDeviceRecordTest, LongSlotsAreCutWithoutSplittingACharacter) {
  // 126 ASCII bytes and a double-byte character: the cut at 127 bytes drops the whole pair.
  const std::string sjis = std::string(126, 'a') + "\x8B\x40" + "tail";
  const AlertSlots read = AlertTextParse("$1,$" + sjis, true);
  EXPECT_EQ(read[kSlotDnsName], std::string(126, 'a'));
  // Text past the reader's 1,120 bytes is not looked at.
  const std::string longText = "$1,$" + std::string(1200, 'b') + "$2,$late";
  EXPECT_EQ(AlertTextParse(longText, true)[kSlotOsText], "");
}

TEST(AlertDeviceRecordTest, BadLengthEndsTheWalkAndKeepsTheRecordsBefore) {
  std::string good;
  DeviceListRecord head{};
  head.deviceId = 1;
  ASSERT_TRUE(AlertRecordAppend(head, Slots("one", "", "", "", "", "", ""), good));
  head.deviceId = 2;
  ASSERT_TRUE(AlertRecordAppend(head, Slots("two", "", "", "", "", "", ""), good));

  struct Case {
    const char* name;
    uint16_t length;
  };
  const Case cases[] = {{"length 0", 0},
                        {"length below the head", 295},
                        {"length past the end", 0xFFFF},
                        {"length one past the end", 296 + 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = good;
    head.deviceId = 3;
    head.alertLength = c.length;
    file.append(reinterpret_cast<const char*>(&head), 296);
    file += "$1,$three\r";  // 10 bytes of text
    const std::vector<AlertRecord> read = AlertListParse(Bytes(file));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].head.deviceId, 1u);
    EXPECT_EQ(read[1].slots[kSlotDnsName], "two");
  }
  // A head cut short at the end of the file is not a record.
  std::string cut = good + std::string(295, '\0');
  EXPECT_EQ(AlertListParse(Bytes(cut)).size(), 2u);
  // The exact length is one.
  std::string exact = good;
  head.alertLength = 296 + 10;
  exact.append(reinterpret_cast<const char*>(&head), 296);
  exact += "$1,$three\r";
  ASSERT_EQ(AlertListParse(Bytes(exact)).size(), 3u);
  EXPECT_EQ(AlertListParse(Bytes(exact))[2].slots[kSlotDnsName], "three");
}

TEST(AlertDeviceRecordTest, ARecordTheFileEndsInsideIsKeptWhenAskedFor) {
  std::string good;
  DeviceListRecord head{};
  head.deviceId = 1;
  ASSERT_TRUE(AlertRecordAppend(head, Slots("one", "", "", "", "", "", ""), good));
  head.deviceId = 3;
  std::string whole;
  ASSERT_TRUE(AlertRecordAppend(head, Slots("three", "OS", "", "", "", "", ""), whole));

  struct Case {
    const char* name;
    size_t bytesOfLast;  // of the last record, the rest cut off
    uint16_t length;     // written into its head; 0 keeps the record's own
    size_t records;      // read with the cut record kept
    const char* lastDns;
    const char* lastOs;
  };
  const Case cases[] = {
      // The text stops inside its second slot ("$1,$three$2,$O"): what is there is read.
      {"a length past the end", 296 + 14, 0, 2, "three", "O"},
      {"a length far past the end", 296 + 9, 0xFFFF, 2, "three", ""},
      {"a head without its text", 296, 0, 2, "", ""},
      // Less than a head is no record.
      {"a head cut short", 295, 0, 1, "one", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string last = whole.substr(0, c.bytesOfLast);
    if (c.length != 0) {
      last[0] = static_cast<char>(c.length & 0xFF);
      last[1] = static_cast<char>(c.length >> 8);
    }
    const std::string file = good + last;
    const std::vector<AlertRecord> kept =
        AlertListParse(Bytes(file), true, AlertListTail::kKeepCut);
    ASSERT_EQ(kept.size(), c.records);
    EXPECT_EQ(kept.back().slots[kSlotDnsName], c.lastDns);
    EXPECT_EQ(kept.back().slots[kSlotOsText], c.lastOs);
    if (c.records == 2) {
      EXPECT_EQ(kept.back().head.deviceId, 3u);
    }
    // The engine's walk drops it.
    EXPECT_EQ(AlertListParse(Bytes(file)).size(), 1u);
  }

  // A zero length ends either walk with that record unread.
  std::string zero = good + whole;
  zero[good.size()] = 0;
  zero[good.size() + 1] = 0;
  EXPECT_EQ(AlertListParse(Bytes(zero), true, AlertListTail::kKeepCut).size(), 1u);
}

// Records a, b and c as the writers write them: damage anywhere is told from a tail cut short at
// the end, and only such a tail leaves the records before it to be kept. A length damaged inside
// the list (b's set to 0x7FFF) runs past the end too, but b's text ended before it: taken for a
// cut tail, it made a list of a alone.
TEST(AlertDeviceRecordTest, OnlyALastRecordRunningPastTheEndIsACutTail) {
  std::string a, b, c;
  DeviceListRecord head{};
  head.deviceId = 1;
  ASSERT_TRUE(AlertRecordAppend(head, Slots("a", "", "", "", "", "", ""), a));
  head.deviceId = 2;
  ASSERT_TRUE(AlertRecordAppend(head, Slots("bb", "", "", "", "", "", ""), b));
  head.deviceId = 3;
  ASSERT_TRUE(AlertRecordAppend(head, Slots("ccc", "OS", "", "", "", "", ""), c));
  const auto withLength = [](std::string record, uint16_t length) {
    record[0] = static_cast<char>(length & 0xFF);
    record[1] = static_cast<char>(length >> 8);
    return record;
  };
  const auto withByte = [](std::string record, size_t at, char byte) {
    record[at] = byte;
    return record;
  };
  struct Case {
    const char* name;
    std::string file;
    size_t wholeBytes;
    size_t records;
    bool damaged;
  };
  const Case cases[] = {
      {"whole", a + b + c, a.size() + b.size() + c.size(), 3, false},
      {"empty", "", 0, 0, false},
      {"b's length 0x7FFF", a + withLength(b, 0x7FFF) + c, a.size(), 1, true},
      {"b's length 0x7FFF, b the last", a + withLength(b, 0x7FFF), a.size(), 1, true},
      {"b's length one past its own", a + withLength(b, uint16_t(b.size() + 1)) + c, a.size(), 1,
       true},
      {"b's length swallows c", a + withLength(b, uint16_t(b.size() + c.size())) + c, a.size(), 1,
       true},
      {"b's length short of its own", a + withLength(b, uint16_t(b.size() - 1)) + c, a.size(), 1,
       true},
      {"b's length below a head", a + withLength(b, 295) + c, a.size(), 1, true},
      {"b's length above the longest record", a + withLength(b, 1222) + c, a.size(), 1, true},
      {"a line end inside b's text", a + withByte(b, 300, '\n') + c, a.size(), 1, true},
      {"c cut inside its text", a + b + c.substr(0, c.size() - 10), a.size() + b.size(), 2, false},
      {"c cut between CR and LF", a + b + c.substr(0, c.size() - 1), a.size() + b.size(), 2, false},
      {"c cut to its head", a + b + c.substr(0, 296), a.size() + b.size(), 2, false},
      {"c cut inside its head", a + b + c.substr(0, 200), a.size() + b.size(), 2, false},
      {"one byte appended", a + b + c + "x", a.size() + b.size() + c.size(), 3, false},
      {"c cut, with its length damaged too", a + b + withLength(c, 0x7FFF).substr(0, 310),
       a.size() + b.size(), 2, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const AlertListExtent extent = AlertListMeasure(Bytes(k.file));
    EXPECT_EQ(extent.wholeBytes, k.wholeBytes);
    EXPECT_EQ(extent.records, k.records);
    EXPECT_EQ(extent.damaged, k.damaged);
  }
}

}  // namespace
}  // namespace kestrin
