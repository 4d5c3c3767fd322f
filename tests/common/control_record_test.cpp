#include "common/control_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/control_seal.h"
#include "common/stamp.h"

namespace kestrin {
namespace {

const unsigned char* Bytes(const ControlRecord& r) {
  return reinterpret_cast<const unsigned char*>(&r);
}

uint32_t ReadLe(const unsigned char* p, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

constexpr uint32_t kNow = 626869800;  // 2019-11-12 10:30 in seconds since 2000

// The first-start record, written down from the settings record's table (offset, width, value).
struct Golden {
  int offset;
  int size;
  uint32_t value;
};
const std::vector<Golden> kGoldenDefaults = {
    {8, 4, kNow},
    {16, 1, 2},
    {17, 1, 0},
    {18, 2, 500},
    {20, 1, 2},
    {21, 1, 20},
    {22, 2, 3},
    {24, 4, kNow},
    {32, 1, 1},  // linked devices that no longer answer are shown as down
    {33, 1, 1},
    {34, 1, 1},
    {35, 1, 1},
    {36, 1, 1},
    {37, 1, 2},
    {38, 1, 2},
    {39, 1, 2},
    {40, 1, 2},
    {41, 1, 2},
    {42, 1, 2},
    {43, 1, 1},
    {44, 1, 1},
    {45, 1, 2},
    {46, 1, 2},
    {47, 1, 2},
    {48, 1, 3},
    {49, 1, 2},
    {50, 1, 2},
    {51, 1, 2},
    {52, 1, 2},
    {53, 1, 1},
    {54, 1, 1},
    {56, 1, 2},
    {57, 1, 2},
    {58, 1, 0},
    {59, 1, 75},
    {60, 1, 75},
    {61, 1, 90},
    {62, 2, 100},
    // group slot 0 at 96 and slot 1 at 96 + 1748
    {96, 2, 1},
    {98, 1, 0},
    {100, 4, kNow},
    {1844, 2, 2},
    {1846, 1, 0},
    {1848, 4, kNow},
    {17616, 1, '0'},
    {17617, 1, '0'},
    {17618, 2, 3},
    {17620, 2, 1},
    {17622, 1, 2},
    {17623, 1, 255},
    {17816, 1, 55},
    {17817, 1, 0},
    {17818, 1, 0},
    {17819, 1, 0},
};

struct GoldenText {
  int offset;
  int size;
  std::string text;
};
const std::vector<GoldenText> kGoldenTexts = {
    {96 + 108, 40, "Group1"},
    {96 + 1748 + 108, 40, "Group2"},
    {17576, 40, "Local Kestrin"},
    {17632, 24, "quorly"},
    {17656, 24, "mendora"},
    {17680, 24, ""},
    {17704, 24, ""},
    {17728, 24, ""},
};

TEST(ControlRecordTest, DefaultsMatchTheDocumentedBytes) {
  const ControlRecord record = ControlRecordDefaults(kNow);
  const unsigned char* b = Bytes(record);
  std::vector<bool> named(sizeof record, false);
  for (const Golden& g : kGoldenDefaults) {
    SCOPED_TRACE(g.offset);
    EXPECT_EQ(ReadLe(b + g.offset, g.size), g.value);
    for (int i = 0; i < g.size; ++i) named[g.offset + i] = true;
  }
  for (const GoldenText& t : kGoldenTexts) {
    SCOPED_TRACE(t.text);
    std::string field(reinterpret_cast<const char*>(b + t.offset), t.size);
    EXPECT_EQ(field, t.text + std::string(t.size - t.text.size(), '\0'));
    for (int i = 0; i < t.size; ++i) named[t.offset + i] = true;
  }
  // Everything else is zero but the CRC at 28.
  for (size_t i = 0; i < sizeof record; ++i) {
    if (named[i] || (i >= 28 && i < 32)) continue;
    ASSERT_EQ(b[i], 0) << "byte " << i;
  }
}

TEST(ControlRecordTest, ApplyingDefaultsKeepsBytesTheyDoNotName) {
  ControlRecord record;
  std::memset(&record, 0xAB, sizeof record);
  ControlRecordApplyDefaults(record, kNow);
  const unsigned char* b = Bytes(record);
  for (int offset :
       {0, 7, 12, 15, 55, 64, 80, 17624, 17631, 17680, 17752, 17784, 17817, 17820, 96 + 2 * 1748}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(b[offset], 0xAB);
  }
  EXPECT_EQ(record.crc, 0u);
  // The two default groups are written whole: no hub slot survives from before.
  for (int g = 0; g < 2; ++g) {
    for (const SwitchSlot& slot : record.groups[g].switches) {
      EXPECT_EQ(slot.address[0], 0);
      EXPECT_EQ(slot.switchId, 0);
    }
  }
}

TEST(ControlSealTest, CrcVectors) {
  EXPECT_EQ(SealCrc32("123456789", 9), 0x2DFD2D88u);
  const std::vector<unsigned char> zeros(17584, 0);
  EXPECT_EQ(SealCrc32(zeros.data(), zeros.size()), 0u);
  EXPECT_EQ(kSealEndByte - kSealFirstByte, 17584u);
  // Continuing a CRC over two pieces gives the CRC of the whole.
  EXPECT_EQ(SealCrc32("6789", 4, SealCrc32("12345", 5)), 0x2DFD2D88u);
}

TEST(ControlSealTest, SealStoresTimeAndTheCrcOfTheSettingsRange) {
  ControlRecord record = ControlRecordDefaults(kNow);
  SealControlRecordAt(record, kNow + 60);
  const unsigned char* b = Bytes(record);
  EXPECT_EQ(ReadLe(b + 8, 4), kNow + 60);
  EXPECT_EQ(ReadLe(b + 28, 4), SealCrc32(b + 32, 17616 - 32));

  // Bytes outside 32..17615 do not change the CRC; a byte inside does.
  const uint32_t sealed = record.crc;
  record.nameCompare = '1';
  record.listDate = '1';
  record.groupCount = 9;
  EXPECT_EQ(ControlRecordCrc(record), sealed);
  record.siteName[0] = 'X';
  EXPECT_NE(ControlRecordCrc(record), sealed);

  SealControlRecordCrc(record);
  EXPECT_EQ(record.sealedAt, kNow + 60);
  EXPECT_EQ(record.crc, ControlRecordCrc(record));

  // The seal before a write takes the time from the clock.
  const uint32_t before = StampNowSeconds();
  SealControlRecord(record);
  EXPECT_GE(record.sealedAt, before);
  EXPECT_LE(record.sealedAt, StampNowSeconds());
  EXPECT_EQ(record.crc, ControlRecordCrc(record));
}

TEST(ControlRecordTest, CountsFromAFileAreClampedToTheirTables) {
  ControlRecord record = ControlRecordDefaults(kNow);
  record.groupCount = 200;
  record.groups[3].switchCount = 11;
  record.groups[9].switchCount = 255;
  EXPECT_TRUE(ControlRecordClampCounts(record));
  EXPECT_EQ(record.groupCount, 10);
  EXPECT_EQ(record.groups[3].switchCount, 10);
  EXPECT_EQ(record.groups[9].switchCount, 10);
  EXPECT_FALSE(ControlRecordClampCounts(record));

  record.groupCount = 77;
  record.groups[0].switchCount = 12;
  EXPECT_EQ(GroupsInUse(record), 10);
  EXPECT_EQ(SwitchesInUse(record.groups[0]), 10);
}

TEST(ControlRecordTest, NewHubSlotStartsFromTheDocumentedThresholds) {
  const SwitchSlot slot = SwitchSlotDefaults();
  EXPECT_EQ(slot.sentDiscardThreshold, 10);
  EXPECT_EQ(slot.sentErrorThreshold, 10);
  EXPECT_EQ(slot.receivedDiscardThreshold, 10);
  EXPECT_EQ(slot.receivedErrorThreshold, 10);
  EXPECT_EQ(slot.receivedBytesThreshold, 5);
  EXPECT_EQ(slot.sentBytesThreshold, 5);
  EXPECT_EQ(slot.temperatureThreshold, 50);
  EXPECT_EQ(slot.cpuThreshold, 70);
  EXPECT_EQ(slot.memoryThreshold, 70);
}

}  // namespace
}  // namespace kestrin
