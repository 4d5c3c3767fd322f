// Taking a client disk report apart: the checks of the head and of part 1, the host fields as they
// are cut, and the drive values (attributes, temperature, usage) as the drive files carry them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/report/client_report_datagram.h"
#include "engine/report/smart_history.h"
#include "tests/engine/report/client_report_builder.h"

namespace kestrin {
namespace {

using testing::ClientDatagram;
using testing::PutU32;
using testing::SmartBlock;

constexpr char kPartOne[] =
    "C:\\1,2,3\r\nPC-01[--]taro\r\n"
    "0123456789012345678901234567890123456789012345678901234567890123";  // 64 after line 2

std::array<std::string, 7> Parts(std::string partOne = kPartOne) {
  return {std::move(partOne), "F0,F1", "G0", "H0:H1", "DISK/////", "", ""};
}

int Parse(const std::vector<uint8_t>& datagram) {
  ClientReport report;
  return ClientReportParse(datagram, report);
}

TEST(ClientReportParseTest, HeadChecksGiveTheirCodes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> datagram;
    int code;
  };
  std::vector<Case> cases;
  cases.push_back({"whole", ClientDatagram(Parts()), kClientReportStored});
  cases.push_back({"shorter than the head", std::vector<uint8_t>(103, 0), kClientReportTotalWrong});
  {
    auto d = ClientDatagram(Parts());
    PutU32(d, 68, static_cast<uint32_t>(d.size() + 1));
    cases.push_back({"total field not the size", d, kClientReportTotalWrong});
  }
  {
    auto d = ClientDatagram(Parts());
    PutU32(d, 96, 1);  // part 7 claims a byte that is not there
    cases.push_back({"parts longer than the total", d, kClientReportTotalWrong});
  }
  {
    // Lengths whose 32-bit sum wraps round to the size: part 1 claims 4 GiB - 1 bytes.
    auto d = ClientDatagram(Parts());
    // Part 2's length makes the 32-bit sum come round to the size (parts 3..5 hold 16 bytes).
    const uint32_t size = static_cast<uint32_t>(d.size());
    PutU32(d, 72, 0xFFFFFFFFu);
    PutU32(d, 76, size + 1 - (104 + 16));
    cases.push_back({"lengths that wrap in 32 bits", d, kClientReportTotalWrong});
  }
  {
    auto parts = Parts();
    parts[3].clear();
    cases.push_back({"part 4 empty", ClientDatagram(parts), kClientReportPartEmpty});
  }
  {
    auto parts = Parts();
    parts[0].clear();
    parts[1] += std::string(200, 'x');
    auto d = ClientDatagram(parts);
    PutU32(d, 68, 0);  // the empty part is told before the wrong total
    cases.push_back({"part 1 empty and the total wrong", d, kClientReportPartEmpty});
  }
  cases.push_back(
      {"':' in the MAC", ClientDatagram(Parts(), "00:1C:14:AB:CD:EF"), kClientReportMacMalformed});
  cases.push_back(
      {"lower-case MAC", ClientDatagram(Parts(), "00-1c-14-ab-cd-ef"), kClientReportMacMalformed});
  cases.push_back({"a '/' in the MAC", ClientDatagram(Parts(), "00-1C-14-AB-CD/.."),
                   kClientReportMacMalformed});
  cases.push_back({"63 bytes after line 2",
                   ClientDatagram(Parts(std::string(kPartOne, sizeof kPartOne - 2))),
                   kClientReportPartOneShort});
  cases.push_back({"no line end in the first 1,024 bytes",
                   ClientDatagram(Parts("C:" + std::string(1100, 'x') + "\r\nA[--]B\r\n")),
                   kClientReportPartOneShort});
  cases.push_back({"line 2 without [--]",
                   ClientDatagram(Parts("C:\\1\r\nPC-01 taro\r\n" + std::string(64, 'x'))),
                   kClientReportHostTextsBad});
  cases.push_back({"nothing before [--]",
                   ClientDatagram(Parts("C:\\1\r\n[--]taro\r\n" + std::string(64, 'x'))),
                   kClientReportHostTextsBad});
  cases.push_back({"nothing after [--]",
                   ClientDatagram(Parts("C:\\1\nPC-01[--]\n" + std::string(64, 'x'))),
                   kClientReportHostTextsBad});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(c.datagram), c.code);
  }
}

TEST(ClientReportParseTest, HostFieldsAreCutToTheirWidthsWithoutSplittingAPair) {
  std::array<std::string, 7> parts = Parts();
  // F3 is 12 bytes wide, F6 8 (its eighth byte would split the pair), F16 turns '.' into ','.
  parts[1] = "a,b,c,123456789012345,e,f,ABCDEF\x82\xA0,h,i,j,k,l,m,n,o,p,1.0.2\r\nnext line";
  parts[2] = "G0," + std::string(60, 'g') + ",G2,G3";
  parts[3] = "no colon";
  parts[4] = "C-DRIVE/////D-DRIVE";
  // The report's views point into the datagram.
  const std::vector<uint8_t> datagram = ClientDatagram(parts);
  ClientReport report;
  ASSERT_EQ(ClientReportParse(datagram, report), kClientReportStored);
  EXPECT_EQ(report.macText, "00-1C-14-AB-CD-EF");
  EXPECT_EQ(report.f[3], "12345678901");
  EXPECT_EQ(report.f[6], "ABCDEF");
  EXPECT_EQ(report.f[16], "1,0,2");
  EXPECT_EQ(report.g[1], std::string(47, 'g'));
  EXPECT_EQ(report.hostA, "PC-01");
  EXPECT_EQ(report.hostB, "taro");
  EXPECT_EQ(report.h0, "no colon");
  EXPECT_EQ(report.h1, "");
  // A name without the five slashes after it is not one.
  ASSERT_EQ(report.drives.size(), 1u);
  EXPECT_EQ(report.drives[0].name, "C-DRIVE");
  EXPECT_FALSE(report.drives[0].section.has_value());
}

TEST(ClientReportParseTest, DriveNamesKeepOnlyWhatAFolderNameMay) {
  struct Case {
    std::string raw;
    std::string clean;
    bool usable;
  };
  const Case cases[] = {
      {"ST1000 Z1D5", "ST1000 Z1D5", true},
      {"../../x", "....x", true},
      {"a\\b", "ab", true},
      {"..", "..", false},
      {".", ".", false},
      {std::string("\0/\r\n", 4), "", false},
      {"\x83\x5C", "\x83\x5C", true},  // a pair whose second byte is a '\'
      {"x\x83", "x", true},            // a lead byte without its second half
      {std::string(70, 'n'), std::string(63, 'n'), true},
      {std::string(62, 'n') + "\x82\xA0", std::string(62, 'n'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    const std::string clean = DriveNameClean(c.raw);
    EXPECT_EQ(clean, c.clean);
    EXPECT_EQ(DriveNameUsable(clean), c.usable);
  }
}

TEST(SmartHistoryTest, AttributeLinesFollowTheInterfaceKindAndTheCount) {
  const std::vector<testing::SmartAttribute> two = {{0x01, 200, 199, 51, {0xAA, 0xBB, 0xCC, 0xDD}},
                                                    {0xFF, 0, 255, 255, {0, 0, 0, 0x80}}};
  struct Case {
    const char* what;
    uint32_t kind;
    uint32_t flag;
    int64_t count;
    size_t lines;
  };
  const Case cases[] = {
      {"kind 1", 1, 0, -1, 2},
      {"kind 3", 3, 0, -1, 0},
      {"kind 19", 19, 0, -1, 0},
      {"kind 4 with the flag", 4, 1, -1, 0},
      {"kind 4 without it", 4, 0, -1, 2},
      {"count 0", 1, 0, 0, 0},
      {"count 1000 reads 30", 1, 0, 1000, 30},
      {"count 0xFFFFFFFF", 1, 0, 0xFFFFFFFF, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string block = SmartBlock(c.kind, c.flag, 0, two, c.count);
    const auto lines =
        SmartAttributeLines("2024/05/06 07:08:09",
                            std::span<const uint8_t, kSmartBlockBytes>(
                                reinterpret_cast<const uint8_t*>(block.data()), kSmartBlockBytes));
    ASSERT_EQ(lines.size(), c.lines);
    if (c.lines >= 2) {
      EXPECT_EQ(lines[0].id, 0x01);
      EXPECT_EQ(lines[0].line, "2024/05/06 07:08:09,200,199,51,DDCCBBAA\r\n");
      EXPECT_EQ(lines[1].id, 0xFF);
      EXPECT_EQ(lines[1].line, "2024/05/06 07:08:09,0,255,255,80000000\r\n");
    }
  }
}

TEST(SmartHistoryTest, TemperatureLines) {
  struct Case {
    int32_t temperature;
    const char* line;  // null: none
  };
  const Case cases[] = {
      {-300, nullptr},
      {-301, nullptr},
      {std::numeric_limits<int32_t>::min(), nullptr},
      {-299, "D,55,50,0,D5\r\n"},
      {-5, "D,55,50,0,FB\r\n"},
      {0, "D,55,50,0,00\r\n"},
      {40, "D,55,50,0,28\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.temperature);
    const std::string block = SmartBlock(1, 0, c.temperature, {});
    const auto line = SmartTemperatureLine(
        "D", std::span<const uint8_t, kSmartBlockBytes>(
                 reinterpret_cast<const uint8_t*>(block.data()), kSmartBlockBytes));
    if (c.line == nullptr) {
      EXPECT_FALSE(line.has_value());
    } else {
      EXPECT_EQ(line.value_or(""), c.line);
    }
  }
}

TEST(SmartHistoryTest, UsageListsAndTheirText) {
  struct Case {
    const char* what;
    std::string list;
    std::string text;
  };
  const Case cases[] = {
      {"empty", "", "\r\n"},
      {"below a million", "C:\\999999,1000000,1999999", "C:0,1,1;\r\n"},
      {"empty entries", "//C:\\5000000,0,0//", "C:5,0,0;\r\n"},
      {"short entry", "E", "E:0,0,0;\r\n"},
      {"too large for 64 bits", "F:\\99999999999999999999999,1,2", "F:18446744073709,0,0;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SmartUsageText(DriveUsageParse(c.list)), c.text);
  }
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += "C:\\1,2,3/";
  EXPECT_EQ(DriveUsageParse(sixteen).size(), 15u);
  const auto drives = DriveUsageParse("C:\\18446744073709551615,7,8");
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0].numbers[0], std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(drives[0].numbers[2], 8u);
}

TEST(SmartHistoryTest, TheStateIsField24OfTheStatusLine) {
  EXPECT_EQ(SmartStateText(testing::StatusLine("2024/05/06 07:08:09", "GOOD")), "GOOD");
  EXPECT_EQ(SmartStateText("2024/05/06 07:08:09\tonly\ta few"), "");
  EXPECT_EQ(SmartDate("2024/05/06"), "2024/05/06");
}

}  // namespace
}  // namespace kestrin
