#include "common/mail_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "common/lib_error.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

TEST(MailEnvTest, FirstStartFileHoldsTheDocumentedBytes) {
  TempDir dir;
  const std::string path = dir.File("alert_env.ctl");
  ASSERT_EQ(MailEnvWriteDefaults(path, nullptr), 0);
  std::string expected(472, '\0');
  expected.replace(288, 4, std::string("\x19\0\0\0", 4));    // 25
  expected.replace(292, 4, std::string("\xD1\x01\0\0", 4));  // 465
  expected.replace(296, 4, std::string("\x6E\0\0\0", 4));    // 110
  expected.replace(300, 4, std::string("\xE3\x03\0\0", 4));  // 995
  expected[305] = 1;
  expected[307] = 1;
  EXPECT_EQ(ReadWholeFile(path), expected);

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u) << "the file holds passwords";
}

TEST(MailEnvTest, ShortFilesGiveWhatTheyHoldAndEmptyFieldsPastTheirEnd) {
  TempDir dir;
  const std::string path = dir.File("alert_env.ctl");
  MailEnvRecord record = MailEnvDefaults();
  std::strcpy(record.smtpServer, "mx.example");

  // Fewer than 2 bytes are no settings.
  for (size_t size : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(size);
    WriteWholeFile(path, std::string(size, 'x'));
    EXPECT_EQ(MailEnvRead(path, record, nullptr), kLibShortRead);
    EXPECT_STREQ(record.smtpServer, "mx.example") << "a short file leaves the record alone";
  }

  // A file that ends inside a field: the fields before it as written, that field as far as it
  // goes, every later one empty. Server at 0, port at 288, sender at 376, recipient at 424.
  std::string bytes(472, '\0');
  bytes.replace(0, 11, "198.18.0.25");
  bytes[288] = 25;
  bytes.replace(376, 20, "kestrin@example.test");
  bytes.replace(424, 18, "admin@example.test");
  const struct {
    size_t size;
    const char* server;
    uint32_t port;
    const char* sender;
    const char* recipient;
  } cases[] = {
      {2, "19", 0, "", ""},
      {290, "198.18.0.25", 25, "", ""},
      {430, "198.18.0.25", 25, "kestrin@example.test", "admin@"},
      {443, "198.18.0.25", 25, "kestrin@example.test", "admin@example.test"},
      {472, "198.18.0.25", 25, "kestrin@example.test", "admin@example.test"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    WriteWholeFile(path, bytes.substr(0, c.size));
    ASSERT_EQ(MailEnvRead(path, record, nullptr), 0);
    EXPECT_STREQ(record.smtpServer, c.server);
    EXPECT_EQ(record.smtpPort, c.port);
    EXPECT_STREQ(record.sender, c.sender);
    EXPECT_STREQ(record.recipient, c.recipient);
    EXPECT_EQ(record.smtpSslPort, 0u);
    EXPECT_EQ(record.ccBcc[0], 0);
  }

  EXPECT_EQ(MailEnvRead(dir.File("none"), record, nullptr), kLibOpenFileNotFound);
}

TEST(MailEnvTest, RoundTripAndThePop3Rule) {
  TempDir dir;
  const std::string path = dir.File("alert_env.ctl");
  MailEnvRecord record = MailEnvDefaults();
  std::strcpy(record.smtpServer, "198.18.0.25");
  std::strcpy(record.smtpPassword, "s3cret");
  std::strcpy(record.sender, "kestrin@example.test");
  record.keptAsRead[10] = 0x5A;
  ASSERT_TRUE(CcBccBuild({"a@example.test", "b@example.test"}, record.ccBcc));
  record.usesPop3 = 1;
  record.popBeforeSmtp = 1;
  record.apop = 1;
  record.pop3Ssl = 1;
  ASSERT_EQ(MailEnvWrite(path, record, nullptr), 0);
  EXPECT_EQ(ReadWholeFile(path).size(), sizeof(MailEnvRecord));

  MailEnvRecord back;
  ASSERT_EQ(MailEnvRead(path, back, nullptr), 0);
  EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);

  record.usesPop3 = 0;
  ASSERT_EQ(MailEnvWrite(path, record, nullptr), 0);
  const std::string bytes = ReadWholeFile(path);
  EXPECT_EQ(bytes.substr(308, 4), std::string(4, '\0'));
}

TEST(MailEnvTest, CcBccBlock) {
  struct Case {
    std::string cc, bcc, block;
  };
  const Case cases[] = {
      {"", "", ""},
      {"a@x", "", "$1$,a@x$9$,"},
      {"", "b@y", "$2$,b@y$9$,"},
      {"a@x,c@z", "b@y", "$1$,a@x,c@z$2$,b@y$9$,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    char block[8208];
    std::memset(block, 'Z', sizeof block);
    ASSERT_TRUE(CcBccBuild({c.cc, c.bcc}, block));
    EXPECT_STREQ(block, c.block.c_str());
    const CcBccAddresses back = CcBccParse(block);
    EXPECT_EQ(back.cc, c.cc);
    EXPECT_EQ(back.bcc, c.bcc);
  }

  char block[8208] = "keep";
  EXPECT_FALSE(CcBccBuild({"a$2$,b", ""}, block)) << "a mark inside a text";
  EXPECT_FALSE(CcBccBuild({std::string(8208, 'a'), ""}, block)) << "too long";
  EXPECT_STREQ(block, "keep");
  // A block without its end mark still gives its texts; the parser stops at the terminator.
  EXPECT_EQ(CcBccParse(std::string_view("$2$,only\0$1$,hidden", 19)).bcc, "only");
  EXPECT_EQ(CcBccParse(std::string_view("$2$,only\0$1$,hidden", 19)).cc, "");
}

}  // namespace
}  // namespace kestrin
