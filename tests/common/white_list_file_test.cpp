#include "common/white_list_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrin {
namespace {

// The device every line is tried against: 00:1C:14:AB:CD:EF at 198.18.0.21.
WhiteListDevice Device(bool hasAddress = true) {
  return {{0x00, 0x1C, 0x14, 0xAB, 0xCD, 0xEF}, hasAddress, hasAddress ? "198.18.0.21" : ""};
}

TEST(WhiteListFileTest, LineTable) {
  struct Case {
    const char* line;
    bool hasAddress;
    bool matched;
    const char* administrator;  // null: none set
  };
  const Case cases[] = {
      {"1001C14ABCDEF", true, true, nullptr},
      {"1001c14abcdef", true, true, nullptr},             // lower-case digits
      {"1001C14ABCDEF   trailing", true, true, nullptr},  // only the first 12 characters count
      {"1001C14ABCDE", true, false, nullptr},             // short MAC
      {"1001C14ABCDEE", true, false, nullptr},
      {"1001C14ABCDEF,3Sato", true, true, "Sato"},
      {"3Sato,1001C14ABCDEF", true, true, nullptr},  // "3" before "1" names nobody
      {"2198.18.0.21", true, true, nullptr},         // address only
      {"2198.18.0.21", false, false, nullptr},       // a device without address matches no "2"
      {"2", false, false, nullptr},                  // nor an empty address field
      {"2198.18.0.2", true, false, nullptr},
      {"2198.18.0.21 ", true, false, nullptr},  // the address must be equal exactly
      {"1000000000000,2198.18.0.21,3Ito", true, true, "Ito"},
      {"9junk,,1001C14ABCDEF,3", true, true, ""},
      {" 1001C14ABCDEF", true, false, nullptr},  // a field starts with its kind digit
      {"3Kato", true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const WhiteListLineResult result = WhiteListLineMatch(c.line, Device(c.hasAddress));
    EXPECT_EQ(result.matched, c.matched);
    EXPECT_EQ(result.hasAdministrator, c.administrator != nullptr);
    if (c.administrator != nullptr) {
      EXPECT_EQ(result.administrator, c.administrator);
    }
  }
}

TEST(WhiteListFileTest, AdministratorIsCutToItsFieldWithoutSplittingACharacter) {
  // 37 ASCII bytes and a double-byte character would need 39 bytes: the pair is dropped whole.
  const std::string name = std::string(37, 'n') + "\x8B\x40";
  const WhiteListLineResult result = WhiteListLineMatch("1001C14ABCDEF,3" + name, Device());
  ASSERT_TRUE(result.hasAdministrator);
  EXPECT_EQ(result.administrator, std::string(37, 'n'));
  const WhiteListLineResult exact =
      WhiteListLineMatch("1001C14ABCDEF,3" + std::string(40, 'm'), Device());
  EXPECT_EQ(exact.administrator, std::string(38, 'm'));
}

TEST(WhiteListFileTest, OnlyEndedLinesAreRead) {
  const std::vector<std::string_view> lines =
      WhiteListLines("1AAAAAAAAAAAA\r\n2198.18.0.1\r\r\n1BBBBBBBBBBBB\n1CCCCCCCCCCCC");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1AAAAAAAAAAAA");
  EXPECT_EQ(lines[1], "2198.18.0.1");
  EXPECT_EQ(lines[2], "1BBBBBBBBBBBB");
  EXPECT_TRUE(WhiteListLines("1001C14ABCDEF").empty());  // no line end at all
}

// A line is used when some device could match it; the manager counts the others.
TEST(WhiteListFileTest, LinesNoDeviceCanMatchAreNotUsable) {
  const struct {
    const char* line;
    bool usable;
  } cases[] = {
      {"1001C14ABCDEF", true},
      {"1001c14abcdef,3Sato", true},
      {"1001C14ABCDEF-extra", true},  // the first 12 characters count
      {"3Sato,2198.18.0.21", true},   // the field need not be the first
      {"20.0.0.0", true},
      {"2255.255.255.255", true},
      {"100:1c:14:ab:cd:ef", false},  // a MAC with separators
      {"100-1C-14-AB-CD-EF,3Sato", false},
      {"1001C14ABCDE", false},   // 11 digits
      {"1001C14ABCDEG", false},  // a letter past F
      {"001C14ABCDEF", false},   // no kind digit
      {"2198.018.0.21", false},  // a leading zero no device shows
      {"2198.18.0.256", false},
      {"2198.18.0", false},
      {"2198.18.0.21.5", false},
      {"2198.18.0.21 ", false},
      {"2 198.18.0.21", false},
      {"3Sato", false},
      {",,,", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(WhiteListLineUsable(c.line), c.usable);
  }
}

// The index finds the line that trying every line in order finds first, for devices named by
// their MAC, by their address, by both on different lines, by neither, and without an address.
TEST(WhiteListFileTest, TheIndexFindsTheFirstMatchingLine) {
  const std::string text =
      "3Sato,2198.18.0.30\r\n"          // 0: an address, named after it
      "1001c14abcdef\r\n"               // 1: the MAC, lower-case
      "2198.18.0.21,1001C14ABCDEF\r\n"  // 2: both again
      "1001C14ABCDE,2198.18.0.22\r\n"   // 3: a short MAC, an address
      "1-01C14ABCDEF,9x\r\n";           // 4: nothing usable
  const std::vector<std::string_view> lines = WhiteListLines(text);
  const WhiteListIndex index(lines);
  const struct {
    const char* name;
    WhiteListDevice device;
  } cases[] = {
      {"by its MAC", Device()},
      {"by its MAC, no address", Device(false)},
      {"by its address only", {{0x02, 0, 0, 0, 0, 0x22}, true, "198.18.0.22"}},
      {"by an address before its MAC", {{0x00, 0x1C, 0x14, 0xAB, 0xCD, 0xEF}, true, "198.18.0.30"}},
      {"by nothing", {{0x02, 0, 0, 0, 0, 0x99}, true, "198.18.0.99"}},
      {"an address it does not hold", {{0x02, 0, 0, 0, 0, 0x30}, false, "198.18.0.30"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t tried = WhiteListIndex::kNone;
    for (size_t i = 0; i < lines.size() && tried == WhiteListIndex::kNone; ++i) {
      if (WhiteListLineMatch(lines[i], c.device).matched) tried = i;
    }
    EXPECT_EQ(index.FirstMatch(c.device), tried);
  }
  EXPECT_EQ(index.FirstMatch(Device()), 1u);
  EXPECT_EQ(index.FirstMatch({{0x00, 0x1C, 0x14, 0xAB, 0xCD, 0xEF}, true, "198.18.0.30"}), 0u);
}

}  // namespace
}  // namespace kestrin
