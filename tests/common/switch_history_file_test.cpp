// A hub's state file as a reader meets it: the head, the two texts and their limits, and names
// that a member of the group has put something else at.
#include "common/switch_history_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

// A 224-byte head with the switch number at 82 and a few state bytes, then `text`.
std::string StateFile(uint16_t switchNumber, const std::string& text) {
  std::string bytes(224, '\0');
  bytes[0] = 1;    // answered
  bytes[76] = 42;  // CPU %
  bytes[82] = static_cast<char>(switchNumber & 0xFF);
  bytes[83] = static_cast<char>(switchNumber >> 8);
  bytes[118] = 24;  // ports
  return bytes + text;
}

SwitchHistoryState Parse(const std::string& bytes, bool* named = nullptr) {
  SwitchHistoryState state;
  const bool result = SwitchHistoryParse(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
      state);
  if (named != nullptr) *named = result;
  return state;
}

TEST(SwitchHistoryFileTest, TextsAfterTheHead) {
  const struct Case {
    const char* name;
    std::string text;
    std::string model;
    std::string vendor;
  } cases[] = {
      {"both texts", "$1,$GS108T Smart Switch$2,$--------", "GS108T Smart Switch", "--------"},
      {"the first search's texts", "$1,$--------$2,$--------", "--------", "--------"},
      {"no vendor mark: the model runs to the end", "$1,$Model only", "Model only", ""},
      {"no model mark: both empty", "Model$2,$Vendor", "", ""},
      {"a CR ends each text", "$1,$Model\r\nrest$2,$Vendor\rrest", "Model", "Vendor"},
      {"a NUL ends the texts", std::string("$1,$Mo\0del$2,$Vendor", 20), "Mo", ""},
      {"no text at all", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool named = false;
    const SwitchHistoryState state = Parse(StateFile(7, c.text), &named);
    EXPECT_TRUE(named);
    EXPECT_EQ(state.head.switchNumber, 7);
    EXPECT_EQ(state.head.searchState, 1);
    EXPECT_EQ(state.head.cpuPercent, 42);
    EXPECT_EQ(state.head.interfaces, 24);
    EXPECT_EQ(state.model, c.model);
    EXPECT_EQ(state.vendor, c.vendor);
  }
}

TEST(SwitchHistoryFileTest, AFileWithoutASwitchNumberNamesNoHub) {
  bool named = true;
  const SwitchHistoryState state = Parse(StateFile(0, "$1,$Model$2,$Vendor"), &named);
  EXPECT_FALSE(named);
  EXPECT_EQ(state.head.searchState, 0);
  EXPECT_TRUE(state.model.empty());
  // Shorter than the head: the switch number is not there either.
  Parse(std::string(60, '\x01'), &named);
  EXPECT_FALSE(named);
}

TEST(SwitchHistoryFileTest, LongTextsAreCutWithinTheFirst1024BytesAndBetweenCharacters) {
  // 510 ASCII bytes and a double-byte character: the character would end at byte 512.
  const std::string model = std::string(510, 'M') + "\x83\x6E";  // "ハ" in Shift_JIS
  SwitchHistoryState state = Parse(StateFile(3, "$1,$" + model + "$2,$Vendor"));
  EXPECT_EQ(state.model, std::string(510, 'M'));
  EXPECT_EQ(state.vendor, "Vendor");

  // The vendor mark lies beyond byte 1,024: the reader never sees it.
  state = Parse(StateFile(3, "$1,$" + std::string(900, 'm') + "$2,$Vendor"));
  EXPECT_EQ(state.model, std::string(511, 'm'));
  EXPECT_TRUE(state.vendor.empty());
}

class SwitchHistoryReadTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(SwitchHistoryReadTest, ReadsAFileAndRefusesWhatIsNoRegularFile) {
  const std::string path = dir.File("00007.swh");
  uint32_t error = 0;
  SwitchHistoryState state;
  EXPECT_EQ(SwitchHistoryRead(PathArg(path), state, &error), -46);

  testing::WriteWholeFile(path, StateFile(7, "$1,$Model$2,$Vendor"));
  EXPECT_EQ(SwitchHistoryRead(PathArg(path), state, &error), 0);
  EXPECT_EQ(state.model, "Model");

  testing::WriteWholeFile(dir.File("zero.swh"), StateFile(0, "$1,$Model$2,$Vendor"));
  EXPECT_EQ(SwitchHistoryRead(PathArg(dir.File("zero.swh")), state, &error), 1);

  // A link to another hub's file, and a FIFO that nobody writes: neither is read, nothing waits.
  ASSERT_EQ(::symlink(path.c_str(), dir.File("00008.swh").c_str()), 0);
  EXPECT_LT(SwitchHistoryRead(PathArg(dir.File("00008.swh")), state, &error), 0);
  ASSERT_EQ(::mkfifo(dir.File("00009.swh").c_str(), 0660), 0);
  EXPECT_LT(SwitchHistoryRead(PathArg(dir.File("00009.swh")), state, &error), 0);
  EXPECT_EQ(state.head.switchNumber, 0);
}

}  // namespace
}  // namespace kestrin
