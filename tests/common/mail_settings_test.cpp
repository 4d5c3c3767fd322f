#include "common/mail_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/lib_error.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

DeviceMailSettings MakeSettings() {
  DeviceMailSettings settings{};
  std::memset(&settings.header, 0, sizeof settings.header);
  settings.header.present = 1;
  settings.header.deviceId = 0x40001234;
  const uint8_t mac[8] = {0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC, 0, 0};
  std::memcpy(settings.header.mac, mac, sizeof mac);
  std::strcpy(settings.header.addressText, "198.18.0.10");
  std::strcpy(settings.header.block1Sender, "engine@example.test");
  return settings;
}

uint16_t U16At(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

TEST(MailBlockTest, MarksAndTexts) {
  struct Case {
    const char* name;
    MailBlock block;
    std::string text;
  };
  const Case cases[] = {
      {"all empty", {}, "$9,$"},
      {"title and body",
       {"", "", "Down", "Server stopped\r\n"},
       "$3,$Down$4,$Server stopped\r\n$9,$"},
      {"every text", {"c@x", "b@y", "T", "B"}, "$1,$c@x$2,$b@y$3,$T$4,$B$9,$"},
      {"money in the body", {"", "", "", "costs $1,000 and $4,5"}, "$4,$costs $1,000 and $4,5$9,$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    ASSERT_TRUE(MailBlockEncode(c.block, text));
    EXPECT_EQ(text, c.text);
    const MailBlock back = MailBlockParse(text);
    EXPECT_EQ(back.cc, c.block.cc);
    EXPECT_EQ(back.bcc, c.block.bcc);
    EXPECT_EQ(back.title, c.block.title);
    EXPECT_EQ(back.body, c.block.body);
  }
}

TEST(MailBlockTest, TextsThatWouldReadBackDifferentlyAreRefused) {
  std::string text = "unchanged";
  EXPECT_FALSE(MailBlockEncode({"", "", "", "a $9,$ b"}, text));
  EXPECT_FALSE(MailBlockEncode({"", "", "ends in $4,", "body"}, text)) << "joins the next mark";
  EXPECT_EQ(text, "unchanged");
}

TEST(MailBlockTest, ParserIgnoresTextOutsideMarksAndStopsAtTheEnd) {
  const MailBlock block = MailBlockParse("junk$3,$Title$9,$$4,$after end");
  EXPECT_EQ(block.title, "Title");
  EXPECT_EQ(block.body, "");
  EXPECT_EQ(MailBlockParse("$4,$no end mark").body, "no end mark");
  EXPECT_EQ(MailBlockParse("$4,").body, "");
  EXPECT_EQ(MailBlockParse("$").body, "");
}

TEST(DeviceMailSettingsTest, OnlyBlockTwo) {
  DeviceMailSettings settings = MakeSettings();
  settings.hasBlock[1] = true;
  settings.blocks[1] = {"", "", "Load", "CPU over the level"};
  std::string bytes;
  ASSERT_EQ(DeviceMailSettingsEncode(settings, bytes), 0);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(U16At(bytes, 4), 0);
  EXPECT_EQ(U16At(bytes, 6), bytes.size() - 244);
  EXPECT_EQ(U16At(bytes, 2), bytes.size() - 244);
  EXPECT_EQ(bytes.substr(244, 4), "$3,$");

  DeviceMailSettings back{};
  ASSERT_EQ(DeviceMailSettingsParse(bytes.data(), bytes.size(), back), 0);
  EXPECT_FALSE(back.hasBlock[0]);
  ASSERT_TRUE(back.hasBlock[1]);
  EXPECT_EQ(back.blocks[1].body, "CPU over the level");
  EXPECT_EQ(back.header.deviceId, 0x40001234u);
}

TEST(DeviceMailSettingsTest, BothBlocksRoundTripThroughTheFile) {
  TempDir dir;
  const uint8_t mac[6] = {0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC};
  const std::string name = DeviceMailSettingsFileName(mac);
  EXPECT_EQ(name, "00-1B-21-AA-BB-CC.mail.srv");
  const std::string path = dir.File(name);

  DeviceMailSettings settings = MakeSettings();
  settings.hasBlock[0] = true;
  settings.hasBlock[1] = true;
  settings.blocks[1] = {"cc@x", "", "", ""};
  ASSERT_EQ(DeviceMailSettingsWrite(path, settings, nullptr), 0);
  const std::string file = ReadWholeFile(path);
  EXPECT_EQ(file.substr(244), "$9,$$1,$cc@x$9,$");
  EXPECT_EQ(file[1], 3);

  DeviceMailSettings back{};
  ASSERT_EQ(DeviceMailSettingsRead(path, back, nullptr), 0);
  EXPECT_TRUE(back.hasBlock[0]);
  EXPECT_EQ(back.blocks[0].title, "");
  EXPECT_EQ(back.blocks[1].cc, "cc@x");
  EXPECT_EQ(std::memcmp(back.header.addressText, "198.18.0.10", 12), 0);
}

TEST(DeviceMailSettingsTest, HeaderFieldsLieAtTheirDocumentedBytes) {
  DeviceMailSettings settings = MakeSettings();
  const uint8_t listBytes[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                                 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
  std::memcpy(settings.header.listBytes, listBytes, sizeof listBytes);
  std::strcpy(settings.header.block1Recipient, "r1@example.test");
  std::strcpy(settings.header.block2Sender, "s2@example.test");
  std::strcpy(settings.header.block2Recipient, "r2@example.test");
  settings.hasBlock[0] = true;
  settings.blocks[0] = {"", "", "T", ""};  // "$3,$T$9,$": 9 bytes
  settings.hasBlock[1] = true;             // "$9,$": 4 bytes
  std::string bytes;
  ASSERT_EQ(DeviceMailSettingsEncode(settings, bytes), 0);
  ASSERT_EQ(bytes.size(), 244u + 13u);
  // present, both blocks, total 13, block 1 9, block 2 4, device id 0x40001234.
  EXPECT_EQ(bytes.substr(0, 12),
            std::string("\x01\x03\x0D\x00\x09\x00\x04\x00\x34\x12\x00\x40", 12));
  EXPECT_EQ(bytes.substr(12, 8), std::string("\x00\x1B\x21\xAA\xBB\xCC\x00\x00", 8));
  EXPECT_EQ(bytes.substr(20, 12), std::string("198.18.0.10\0", 12));
  EXPECT_EQ(bytes.substr(36, 16), std::string(reinterpret_cast<const char*>(listBytes), 16));
  const std::pair<size_t, const char*> addresses[] = {{52, "engine@example.test"},
                                                      {100, "r1@example.test"},
                                                      {148, "s2@example.test"},
                                                      {196, "r2@example.test"}};
  for (const auto& [at, text] : addresses) {
    SCOPED_TRACE(at);
    EXPECT_EQ(bytes.substr(at, std::strlen(text) + 1), std::string(text) + '\0');
  }
  EXPECT_EQ(bytes.substr(244), "$3,$T$9,$$9,$");
}

TEST(DeviceMailSettingsTest, LengthFieldsBeyondTheBytesAreRejected) {
  DeviceMailSettings settings = MakeSettings();
  settings.hasBlock[0] = true;
  settings.blocks[0] = {"", "", "T", "B"};
  std::string bytes;
  ASSERT_EQ(DeviceMailSettingsEncode(settings, bytes), 0);
  DeviceMailSettings back{};
  ASSERT_EQ(DeviceMailSettingsParse(bytes.data(), bytes.size(), back), 0);

  struct Case {
    const char* name;
    size_t at;
    uint16_t value;
  };
  const Case cases[] = {
      {"block 1 length", 4, 0xFFFF}, {"block 2 length", 6, 1}, {"total length", 2, 0x7FFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = bytes;
    bad[c.at] = static_cast<char>(c.value & 0xFF);
    bad[c.at + 1] = static_cast<char>(c.value >> 8);
    EXPECT_EQ(DeviceMailSettingsParse(bad.data(), bad.size(), back), kLibBadArgument);
  }
  EXPECT_EQ(DeviceMailSettingsParse(bytes.data(), 243, back), kLibBadArgument);
}

TEST(DeviceMailSettingsTest, TheFileHoldsAtMost10240Bytes) {
  TempDir dir;
  const std::string path = dir.File("00-00-00-00-00-01.mail.srv");
  DeviceMailSettings settings = MakeSettings();
  settings.hasBlock[0] = true;
  // "$4,$" + body + "$9,$" fills the text area exactly.
  settings.blocks[0].body = std::string(kDeviceMailMaxText - 8, 'b');
  ASSERT_EQ(DeviceMailSettingsWrite(path, settings, nullptr), 0);
  EXPECT_EQ(ReadWholeFile(path).size(), 10240u);
  DeviceMailSettings back{};
  ASSERT_EQ(DeviceMailSettingsRead(path, back, nullptr), 0);
  EXPECT_EQ(back.blocks[0].body.size(), kDeviceMailMaxText - 8);

  settings.blocks[0].body += 'b';
  EXPECT_EQ(DeviceMailSettingsWrite(path, settings, nullptr), kLibBadArgument);
  EXPECT_EQ(ReadWholeFile(path).size(), 10240u) << "a refused write leaves the file";

  WriteWholeFile(path, ReadWholeFile(path) + "x");
  EXPECT_EQ(DeviceMailSettingsRead(path, back, nullptr), kLibBadArgument);
}

}  // namespace
}  // namespace kestrin
