// The bytes of a host's resource snapshots and history records, as the manager's resource view
// reads them: every offset and pair written out by hand.

#include "common/host_resource_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kestrin {
namespace {

uint32_t At(const std::vector<uint8_t>& bytes, size_t at) {
  EXPECT_LE(at + 4, bytes.size());
  if (at + 4 > bytes.size()) return 0;
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

constexpr uint32_t kNone = 0xFFFFFFFF;

TEST(HostResourceFilesTest, HistoryNamesCarryTheMonth) {
  EXPECT_EQ(HostHistorySuffix(1), ".sys.01.his");
  EXPECT_EQ(StorageHistorySuffix(12), ".sto.12.his");
}

TEST(HostResourceFilesTest, FirstSnapshotHasNoPreviousValues) {
  const uint32_t indexes[] = {196608, 196609};
  const uint32_t loads[] = {12, 40};
  const HostSample sample{0x2F000000, 3, 241, 0x8020, indexes, loads};
  const std::vector<uint8_t> bytes = HostSnapshotBuild({}, sample);
  ASSERT_EQ(bytes.size(), 552u);
  const struct {
    size_t at;
    uint32_t value;
  } fields[] = {
      {0, kNone},   {4, 0x2F000000}, {8, kNone},  {12, 3},     {16, kNone},  {20, 241},
      {24, 0x8020}, {28, 2},         {32, kNone}, {36, 0},     {40, kNone},  {44, 0},
      {48, kNone},  {52, 196608},    {56, kNone}, {60, 12},    {64, kNone},  {68, 196609},
      {72, kNone},  {76, 40},        {80, kNone}, {84, kNone}, {544, kNone}, {548, kNone},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.at);
    EXPECT_EQ(At(bytes, f.at), f.value);
  }
}

TEST(HostResourceFilesTest, SecondSnapshotKeepsTheFirstAsPrevious) {
  const uint32_t indexes1[] = {1, 2, 3};
  const uint32_t loads1[] = {10, 20, 30};
  const std::vector<uint8_t> first = HostSnapshotBuild({}, {100, 1, 50, 2048, indexes1, loads1});
  const uint32_t indexes2[] = {1, 2};
  const uint32_t loads2[] = {11, 21};
  const std::vector<uint8_t> second =
      HostSnapshotBuild(first, {400, 2, 60, 4096, indexes2, loads2});
  const struct {
    size_t at;
    uint32_t value;
  } fields[] = {
      {0, 100},
      {4, 400},
      {8, 1},
      {12, 2},
      {16, 50},
      {20, 60},
      {24, 4096},
      {28, 2},
      {32, 0},
      {36, 0},
      {40, 0},
      {44, 0},
      {48, 1},
      {52, 1},
      {56, 10},
      {60, 11},
      {64, 2},
      {68, 2},
      {72, 20},
      {76, 21},
      // The third processor is gone: its entry keeps the old current value in both fields.
      {80, 3},
      {84, 3},
      {88, 30},
      {92, 30},
      {96, kNone},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.at);
    EXPECT_EQ(At(second, f.at), f.value);
  }
}

TEST(HostResourceFilesTest, SnapshotCutsTheThirtySecondProcessorAfterItsIndex) {
  std::vector<uint32_t> indexes(40), loads(40);
  for (uint32_t i = 0; i < 40; ++i) {
    indexes[i] = 1000 + i;
    loads[i] = i;
  }
  const std::vector<uint8_t> bytes = HostSnapshotBuild({}, {1, 0, 0, 0, indexes, loads});
  ASSERT_EQ(bytes.size(), 552u);
  EXPECT_EQ(At(bytes, 28), 40u);
  EXPECT_EQ(At(bytes, 48 + 16 * 30 + 12), 30u);  // load of processor 30
  EXPECT_EQ(At(bytes, 544), kNone);              // previous index of processor 31
  EXPECT_EQ(At(bytes, 548), 1031u);              // index of processor 31
}

TEST(HostResourceFilesTest, ShortOrDamagedOldSnapshotReadsAsNoValue) {
  const std::vector<uint8_t> old(10, 0x11);
  const std::vector<uint8_t> bytes = HostSnapshotBuild(old, {5, 0, 0, 0, {}, {}});
  EXPECT_EQ(At(bytes, 0), 0x11111111u);  // the old time, from the bytes that were there
  EXPECT_EQ(At(bytes, 8), kNone);
  EXPECT_EQ(At(bytes, 28), 0u);
}

TEST(HostResourceFilesTest, HostHistoryRecord) {
  const uint32_t indexes[] = {7, 9};
  const uint32_t loads[] = {55, 66};
  const std::vector<uint8_t> bytes = HostHistoryRecordBuild({1234, 3, 241, 0x8020, indexes, loads});
  const std::vector<uint32_t> expected = {44, 1234, 3, 241, 0x8020, 0, 0, 7, 9, 55, 66};
  ASSERT_EQ(bytes.size(), expected.size() * 4);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(At(bytes, 4 * i), expected[i]) << i;
}

std::vector<StorageDisk> TwoDisks(uint32_t used0, uint32_t used1) {
  return {{3, 4096, 64505, used0, "/"}, {4, 512, 1000, used1, "E:\\"}};
}

TEST(HostResourceFilesTest, StorageSnapshotAndItsPreviousValues) {
  const std::vector<StorageDisk> disks1 = TwoDisks(32252, 10);
  const std::vector<uint8_t> first = StorageSnapshotBuild({}, {100, 6025, disks1});
  // 32 + 20 x 2 + "/\0" + "E:\\\0"
  ASSERT_EQ(first.size(), 78u);
  const struct {
    size_t at;
    uint32_t value;
  } firstFields[] = {
      {0, 2},      {4, 78},    {8, kNone},  {12, 100},   {16, kNone}, {20, 6025},
      {24, kNone}, {28, 0},    {32, 3},     {36, 4096},  {40, 64505}, {44, 4},
      {48, 512},   {52, 1000}, {56, kNone}, {60, 32252}, {64, kNone}, {68, 10},
  };
  for (const auto& f : firstFields) {
    SCOPED_TRACE(f.at);
    EXPECT_EQ(At(first, f.at), f.value);
  }
  EXPECT_EQ(std::memcmp(first.data() + 72, "/\0E:\\\0", 6), 0);

  const std::vector<StorageDisk> disks2 = TwoDisks(32300, 20);
  const std::vector<uint8_t> second = StorageSnapshotBuild(first, {400, 7000, disks2});
  const struct {
    size_t at;
    uint32_t value;
  } secondFields[] = {
      {8, 100}, {12, 400},   {16, 6025},  {20, 7000}, {24, 0},
      {28, 0},  {56, 32252}, {60, 32300}, {64, 10},   {68, 20},
  };
  for (const auto& f : secondFields) {
    SCOPED_TRACE(f.at);
    EXPECT_EQ(At(second, f.at), f.value);
  }

  // One disk fewer: every previous field reads as no value.
  const std::vector<StorageDisk> one = {disks2[0]};
  const std::vector<uint8_t> third = StorageSnapshotBuild(second, {700, 7100, one});
  ASSERT_EQ(third.size(), 32u + 20 + 2);
  for (size_t at : {8u, 16u, 24u, 44u}) EXPECT_EQ(At(third, at), kNone) << at;
  EXPECT_EQ(At(third, 48), 32300u);
}

TEST(HostResourceFilesTest, StorageHistoryRecord) {
  const std::vector<StorageDisk> disks = TwoDisks(1, 2);
  const std::vector<uint8_t> bytes = StorageHistoryRecordBuild({1234, 6025, disks});
  const std::vector<uint32_t> head = {58, 1234, 2, 6025, 0, 3, 4096, 64505, 1, 4, 512, 1000, 2};
  ASSERT_EQ(bytes.size(), 58u);
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(At(bytes, 4 * i), head[i]) << i;
  EXPECT_EQ(std::memcmp(bytes.data() + 52, "/\0E:\\\0", 6), 0);
}

}  // namespace
}  // namespace kestrin
