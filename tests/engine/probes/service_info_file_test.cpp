#include "engine/probes/service_info_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/core/folders.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

TEST(ServiceInfoFileTest, FtpGreetingGivesItsCodeAndServerText) {
  const struct {
    const char* what;
    std::string greeting;
    const char* text;  // null: no file
  } cases[] = {
      {"a 220 greeting", "220 (vsFTPd 3.0.3)\r\n", "AnswerCode:220 \r\nServer:(vsFTPd 3.0.3)\r\n"},
      {"a 421 greeting", "421 Too many users, try later.\r\n",
       "AnswerCode:421 \r\nServer:----------\r\n"},
      {"only the first line", "220-Welcome\r\n220 ready\r\n",
       "AnswerCode:220-\r\nServer:----------\r\n"},
      {"a bare LF", "220 lab ftp\nmore", "AnswerCode:220 \r\nServer:lab ftp\r\n"},
      {"a short line", "22\r\n", "AnswerCode:22\r\nServer:----------\r\n"},
      {"no line end", "220 lab ftp", nullptr},
      {"a NUL before the line end", std::string("220 lab\0ftp\r\n", 13), nullptr},
      {"nothing", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto text = FtpInfoText(c.greeting);
    ASSERT_EQ(text.has_value(), c.text != nullptr);
    if (c.text) {
      EXPECT_EQ(*text, c.text);
    }
  }
}

TEST(ServiceInfoFileTest, HttpAnswerGivesItsStatusLineHeadersAndScriptEngine) {
  const struct {
    const char* what;
    std::string answer;
    const char* text;
  } cases[] = {
      {"a lower-case server header naming PHP",
       "HTTP/1.1 200 OK\r\nDate: Mon, 01 Jan 2024 00:00:00 GMT\r\nserver: Apache/2.4.57 "
       "(Debian) PHP/7.4\r\nContent-Type: text/html\r\n\r\n",
       "AnswerCode:HTTP/1.1 200 OK\r\nServer:Apache/2.4.57 (Debian) PHP/7.4\r\nLocation:----------"
       "\r\nScriptEngine:PHP/7.4\r\nX-Powered-By:----------\r\n"},
      {"a redirect with every header",
       "HTTP/1.0 302 Found\r\nLocation: http://198.18.0.30/login\r\nX-Powered-By: Express\r\n"
       "Server: SimpleHTTP/0.6 Python/3.11.2\r\n\r\n",
       "AnswerCode:HTTP/1.0 302 Found\r\nServer:SimpleHTTP/0.6 Python/3.11.2\r\n"
       "Location:http://198.18.0.30/login\r\nScriptEngine:Python/3.11.2\r\n"
       "X-Powered-By:Express\r\n"},
      {"a repeated header: the last one holds",
       "HTTP/1.1 200 OK\r\nServer: first\r\nServer: nginx/1.22 perl/5.36\r\n\r\n",
       "AnswerCode:HTTP/1.1 200 OK\r\nServer:nginx/1.22 perl/5.36\r\nLocation:----------\r\n"
       "ScriptEngine:perl/5.36\r\nX-Powered-By:----------\r\n"},
      {"the first engine in the order php, python, ruby, perl",
       "HTTP/1.1 200 OK\nSERVER:x Ruby/3 PHP/8\n",
       "AnswerCode:HTTP/1.1 200 OK\r\nServer:x Ruby/3 PHP/8\r\nLocation:----------\r\n"
       "ScriptEngine:PHP/8\r\nX-Powered-By:----------\r\n"},
      {"no line end at all", "HTTP/1.1 400 Bad Request",
       "AnswerCode:HTTP/1.1 400 Bad Request\r\nServer:----------\r\nLocation:----------\r\n"
       "ScriptEngine:----------\r\nX-Powered-By:----------\r\n"},
      {"a header without a value and a bare CR line end",
       "HTTP/1.1 204 No Content\rServer:\rX-Powered-By:PHP/8.2",
       "AnswerCode:HTTP/1.1 204 No Content\r\nServer:\r\nLocation:----------\r\n"
       "ScriptEngine:----------\r\nX-Powered-By:PHP/8.2\r\n"},
      {"a header name that only starts alike",
       "HTTP/1.1 200 OK\r\nServer-Timing: db;dur=53\r\nLocations: x\r\n",
       "AnswerCode:HTTP/1.1 200 OK\r\nServer:----------\r\nLocation:----------\r\n"
       "ScriptEngine:----------\r\nX-Powered-By:----------\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto text = WebInfoText(c.answer);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
  }
  EXPECT_FALSE(WebInfoText("").has_value());
  EXPECT_FALSE(WebInfoText(std::string("\0HTTP", 5)).has_value());
}

class ServiceInfoWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folders.devs = platform::Utf8ToUtf16(dir_.Path());
    const uint8_t mac[6] = {0x02, 0x00, 0x5E, 0x0A, 0xBC, 0x01};
    std::memcpy(device_.mac, mac, sizeof mac);
  }
  void TearDown() override { Folders.devs.clear(); }
  TempDir dir_;
  DeviceEntry device_{};
};

TEST_F(ServiceInfoWriteTest, FilesAreNamedAfterTheMacAndReplacedWhole) {
  const std::string ftp = "220 lab ftp\r\n";
  FtpInfoWrite(device_, ftp.data(), ftp.size());
  EXPECT_EQ(ReadWholeFile(dir_.File("02-00-5E-0A-BC-01.ftp_info.file")),
            "AnswerCode:220 \r\nServer:lab ftp\r\n");

  const std::string web = "HTTP/1.1 200 OK\r\nServer: lab\r\n\r\n";
  WebInfoWrite(device_, web.data(), web.size());
  const std::string first = ReadWholeFile(dir_.File("02-00-5E-0A-BC-01.web_info.file"));
  const std::string shorter = "HTTP/1.0 404 X\r\n";
  WebInfoWrite(device_, shorter.data(), shorter.size());
  const std::string second = ReadWholeFile(dir_.File("02-00-5E-0A-BC-01.web_info.file"));
  EXPECT_NE(first, second);
  EXPECT_EQ(second,
            "AnswerCode:HTTP/1.0 404 X\r\nServer:----------\r\nLocation:----------\r\n"
            "ScriptEngine:----------\r\nX-Powered-By:----------\r\n");
}

TEST_F(ServiceInfoWriteTest, NoGreetingLeavesTheOldFile) {
  WriteWholeFile(dir_.File("02-00-5E-0A-BC-01.ftp_info.file"), "old");
  WriteWholeFile(dir_.File("02-00-5E-0A-BC-01.web_info.file"), "old");
  FtpInfoWrite(device_, "", 0);
  FtpInfoWrite(device_, "220 no line end", 15);
  WebInfoWrite(device_, "", 0);
  EXPECT_EQ(ReadWholeFile(dir_.File("02-00-5E-0A-BC-01.ftp_info.file")), "old");
  EXPECT_EQ(ReadWholeFile(dir_.File("02-00-5E-0A-BC-01.web_info.file")), "old");
}

TEST_F(ServiceInfoWriteTest, ALinkInPlaceOfTheFileIsReplacedNotFollowed) {
  // A group member put a link where the file goes, pointing at a file of its choice.
  const std::string victim = dir_.File("victim");
  WriteWholeFile(victim, "keep");
  ASSERT_EQ(::symlink(victim.c_str(), dir_.File("02-00-5E-0A-BC-01.ftp_info.file").c_str()), 0);
  const std::string ftp = "220 lab ftp\r\n";
  FtpInfoWrite(device_, ftp.data(), ftp.size());
  EXPECT_EQ(ReadWholeFile(victim), "keep");
}

}  // namespace
}  // namespace kestrin
