// The host-resource view from hand-made ".sys.res" and ".sto.res" files: the samples' texts, the
// loads of up to 32 processors in their controls, the disk bars' widths and lines, and files that
// are missing, short, or whose counts point past their end.

#include "manager/dialogs/resource_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/manager/dialogs/detail_fixture.h"

namespace kestrin {
namespace {

using testing::DetailFixture;
using testing::Put32;
using testing::Seconds;

constexpr uint32_t kNone = 0xFFFFFFFF;

// ".sys.res" as the engine writes it: 552 bytes, head then 16 bytes per processor.
std::string SysRes(uint32_t processors, std::initializer_list<uint32_t> loads) {
  std::string bytes(552, '\xFF');
  Put32(bytes, 0, Seconds("20261216080000"));
  Put32(bytes, 4, Seconds("20261216081500"));
  Put32(bytes, 8, 3);
  Put32(bytes, 12, 4);
  Put32(bytes, 16, 180);
  Put32(bytes, 20, 176);
  Put32(bytes, 24, 16384);
  Put32(bytes, 28, processors);
  size_t i = 0;
  for (uint32_t load : loads) {
    if (48 + 16 * i + 16 > bytes.size()) break;
    Put32(bytes, 48 + 16 * i + 4, 196608 + i);
    Put32(bytes, 48 + 16 * i + 12, load);
    ++i;
  }
  return bytes;
}

struct Disk {
  uint32_t size;
  uint32_t used;
  std::string description;
};

// ".sto.res": head, n disk entries, n used pairs, the descriptions.
std::string StoRes(const std::vector<Disk>& disks, uint32_t ramPrevious, uint32_t ram) {
  const size_t n = disks.size();
  std::string bytes(32 + 20 * n, '\0');
  Put32(bytes, 0, static_cast<uint32_t>(n));
  Put32(bytes, 16, ramPrevious);
  Put32(bytes, 20, ram);
  for (size_t k = 0; k < n; ++k) {
    Put32(bytes, 32 + 12 * k, 4);
    Put32(bytes, 32 + 12 * k + 4, 4096);
    Put32(bytes, 32 + 12 * k + 8, disks[k].size);
    Put32(bytes, 32 + 12 * n + 8 * k, kNone);
    Put32(bytes, 32 + 12 * n + 8 * k + 4, disks[k].used);
  }
  for (const Disk& disk : disks) bytes += disk.description + '\0';
  Put32(bytes, 4, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

TEST(ResourceInfoTest, ShowsTheLastSample) {
  DetailFixture f;
  f.WriteDeviceFile(".sys.res", SysRes(12, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  f.WriteDeviceFile(".sto.res", StoRes({{100000, 25000, "/"}}, 1800, 2048));
  const ResourceInfo info = ResourceInfoFill(f.row, f.sources.devsFolder);
  const std::pair<int, std::u16string> expected[] = {
      {657, u"2026/12/16 08:00:00"},
      {659, u"2026/12/16 08:15:00"},
      {563, u"3"},
      {565, u"4"},
      {568, u"180"},
      {570, u"176"},
      {572, u"16384 MByte"},
      {578, u" CPU情報 ( 12 CPU構成 ) "},
      {580, u"5%"},
      {582, u"6%"},
      {598, u"14%"},
      {606, u"15%"},  // the eleventh and twelfth processors
      {608, u"16%"},
      {575, u"1800 MByte"},
      {577, u"2048 MByte"},
  };
  for (const auto& [control, text] : expected) {
    SCOPED_TRACE(control);
    ASSERT_TRUE(info.texts.contains(control));
    EXPECT_EQ(info.texts.at(control), text);
  }
  EXPECT_FALSE(info.texts.contains(610));
  ASSERT_EQ(info.bars.size(), 1u);
  EXPECT_EQ(info.bars[0].width, 200);
  EXPECT_EQ(info.bars[0].text,
            u" [/                               ](    25000 MByte /   100000 MByte ) ");
}

TEST(ResourceInfoTest, ProcessorControlsRunInTwoBlocks) {
  const int expected[] = {580, 582, 584, 586, 588, 590, 592, 594, 596, 598, 606,
                          608, 610, 612, 614, 616, 618, 620, 622, 624, 626, 628,
                          630, 632, 634, 636, 638, 640, 642, 644, 646, 648};
  for (int k = 1; k <= 32; ++k) EXPECT_EQ(ProcessorLoadControl(k), expected[k - 1]) << k;
}

TEST(ResourceInfoTest, AtMost32ProcessorsAndOnlyLoadsTheFileHolds) {
  DetailFixture f;
  std::string bytes = SysRes(40, {});
  for (size_t i = 0; i < 32; ++i) {
    if (48 + 16 * i + 16 <= bytes.size()) Put32(bytes, 48 + 16 * i + 12, 50);
  }
  f.WriteDeviceFile(".sys.res", bytes);
  const ResourceInfo info = ResourceInfoFill(f.row, f.sources.devsFolder);
  EXPECT_EQ(info.texts.at(578), u" CPU情報 ( 40 CPU構成 ) ");
  EXPECT_EQ(info.texts.at(ProcessorLoadControl(31)), u"50%");
  // The engine's file ends before the 32nd load: it is not there, not 0.
  EXPECT_FALSE(info.texts.contains(ProcessorLoadControl(32)));
}

TEST(ResourceInfoTest, NoValueFieldsAreLeftOutOneByOne) {
  DetailFixture f;
  std::string bytes = SysRes(2, {kNone, 30});
  Put32(bytes, 0, kNone);
  Put32(bytes, 12, kNone);
  Put32(bytes, 24, kNone);
  f.WriteDeviceFile(".sys.res", bytes);
  f.WriteDeviceFile(".sto.res", StoRes({{10, 1, "C:"}}, 0, kNone));
  const ResourceInfo info = ResourceInfoFill(f.row, f.sources.devsFolder);
  for (int control : {657, 565, 572, ProcessorLoadControl(1), 575, 577}) {
    EXPECT_FALSE(info.texts.contains(control)) << control;
  }
  EXPECT_EQ(info.texts.at(659), u"2026/12/16 08:15:00");
  EXPECT_EQ(info.texts.at(563), u"3");
  EXPECT_EQ(info.texts.at(ProcessorLoadControl(2)), u"30%");
}

TEST(ResourceInfoTest, MemorySizeCodes) {
  EXPECT_EQ(MemorySizeText(512), u"512 MByte");
  EXPECT_EQ(MemorySizeText(32767), u"32767 MByte");
  EXPECT_EQ(MemorySizeText(0x8000 | 64), u"64 GByte");
}

TEST(ResourceInfoTest, BarWidths) {
  struct Case {
    const char* name;
    uint32_t size;
    uint32_t used;
    int width;
  };
  const Case cases[] = {
      {"full", 5000, 5000, 800},
      {"almost nothing used", 1000000, 1, 8},
      {"nothing used", 1000, 0, 8},
      {"half", 1000, 500, 400},
      {"truncated", 1000, 999, 792},
      {"more used than its size", 100, 250, 800},
      {"size 0", 0, 10, 8},
      {"large disk", 4000000000u, 3000000000u, 600},
      {"used not known", 100, kNone, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceInfo info;
    const std::string bytes = StoRes({{c.size, c.used, "d"}}, 0, 0);
    StorageSnapshotView(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                        info);
    ASSERT_EQ(info.bars.size(), 1u);
    EXPECT_EQ(info.bars[0].width, c.width);
  }
}

std::span<const uint8_t> Bytes(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

TEST(ResourceInfoTest, StorageFilesThatAreNotWhole) {
  // Counts of 0 or "no value" show nothing.
  for (uint32_t count : {0u, kNone}) {
    std::string bytes = StoRes({{10, 5, "x"}}, 0, 7);
    Put32(bytes, 0, count);
    ResourceInfo info;
    StorageSnapshotView(Bytes(bytes), info);
    EXPECT_TRUE(info.bars.empty());
    EXPECT_FALSE(info.texts.contains(577));
  }
  {
    std::string bytes = StoRes({{10, 5, "x"}}, 0, 7);
    Put32(bytes, 4, 0);
    ResourceInfo info;
    StorageSnapshotView(Bytes(bytes), info);
    EXPECT_TRUE(info.bars.empty());
  }
  // A count far beyond the file: at most 140 bars, and what lies past the end is not there.
  {
    std::string bytes = StoRes({{10, 5, "x"}}, 0, 7);
    Put32(bytes, 0, 0x7FFFFFFF);
    ResourceInfo info;
    StorageSnapshotView(Bytes(bytes), info);
    ASSERT_EQ(info.bars.size(), 140u);
    EXPECT_EQ(info.bars[0].sizeMb, 10u);
    EXPECT_EQ(info.bars[0].usedMb, kNone);
    EXPECT_EQ(info.bars[139].sizeMb, kNone);
    EXPECT_EQ(info.bars[139].width, 8);
    EXPECT_EQ(info.bars[139].text,
              u" [                                ](    ----- MByte /    ----- MByte ) ");
  }
  // A last description without its NUL ends at the file's end; a long one is cut.
  {
    std::string bytes = StoRes({{10, 5, "a"}, {20, 5, std::string(300, 'L')}}, 0, 7);
    bytes.pop_back();
    ResourceInfo info;
    StorageSnapshotView(Bytes(bytes), info);
    ASSERT_EQ(info.bars.size(), 2u);
    EXPECT_EQ(info.bars[1].text.substr(0, 3), u" [L");
    EXPECT_EQ(info.bars[1].text.size(), kStorageBarTextBytes);
  }
  // The line keeps its 280 bytes with ten-digit sizes too: the description gives way, the numbers
  // stay whole.
  {
    const std::string bytes = StoRes({{4294967294u, 4294967293u, std::string(300, 'L')},
                                      {4294967294u, 1, "\x83\x65" + std::string(298, 'L')}},
                                     0, 7);
    ResourceInfo info;
    StorageSnapshotView(Bytes(bytes), info);
    ASSERT_EQ(info.bars.size(), 2u);
    const std::u16string tail = u"]( 4294967293 MByte / 4294967294 MByte ) ";
    EXPECT_EQ(info.bars[0].text, u" [" + std::u16string(280 - 2 - tail.size(), u'L') + tail);
    EXPECT_LE(info.bars[1].text.size(), kStorageBarTextBytes);
    EXPECT_EQ(info.bars[1].text.substr(0, 3), u" [\u30C6");
  }
}

TEST(ResourceInfoTest, FilesThatAreMissingOrNotPlain) {
  DetailFixture f;
  ResourceInfo info = ResourceInfoFill(f.row, f.sources.devsFolder);
  EXPECT_TRUE(info.texts.empty());
  EXPECT_TRUE(info.bars.empty());
  // A ".sys.res" cut after 10 bytes: the two times only.
  f.WriteDeviceFile(".sys.res", SysRes(2, {1, 2}).substr(0, 10));
  // A FIFO in place of ".sto.res" does not hold the view.
  ASSERT_EQ(::mkfifo(f.DeviceFile(".sto.res").c_str(), 0600), 0);
  info = ResourceInfoFill(f.row, f.sources.devsFolder);
  EXPECT_EQ(info.texts.size(), 2u);
  EXPECT_EQ(info.texts.at(657), u"2026/12/16 08:00:00");
  EXPECT_EQ(info.texts.at(659), u"2026/12/16 08:15:00");
  EXPECT_TRUE(info.bars.empty());
}

}  // namespace
}  // namespace kestrin
