#include "engine/core/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/core/log_flood.h"
#include "platform/unique_fd.h"
#include "tests/support/engine_config.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::EngineConfig;
using testing::FileExists;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

constexpr size_t kLine = kEngineLogLineBytes;

EngineLogHeader HeaderOf(const std::string& bytes) {
  EngineLogHeader header{};
  std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

std::string TextOfLine(const std::string& bytes, size_t line) {
  const char* text = bytes.data() + (line + 1) * kLine + offsetof(EngineLogRecord, text);
  return std::string(text, strnlen(text, 256));
}

// A header record with the given values and `lines` lines of 'x' after it.
std::string LogFile(uint32_t capacity, uint32_t next, size_t lines) {
  std::string bytes((lines + 1) * kLine, 'x');
  std::memset(bytes.data(), ' ', kLine);
  const EngineLogHeader header{capacity, next, 0};
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

class EngineLogTest : public ::testing::Test {
 protected:
  EngineLogTest() : config(dir.File("install"), dir.File("project"), dir.File("log")) {
    ::mkdir(dir.File("log").c_str(), 0755);
    EngineLogForgetFolder();
  }
  ~EngineLogTest() override { EngineLogForgetFolder(); }

  std::string LogPath() const { return dir.File("log/Holdvane.log"); }
  void Write(const std::u16string& text) {
    EngineLogWrite(kLogStatus, u"0003", text, u"0007", u"Service_Main");
  }

  TempDir dir;
  EngineConfig config;
};

TEST_F(EngineLogTest, FirstWriteCreatesTheHeaderAndLineZero) {
  EngineLogWrite(kLogFailure, u"0002", u"mailslot failed (7, 5)", u"0007", u"Holdvane_Init");
  const std::string bytes = ReadWholeFile(LogPath());
  ASSERT_EQ(bytes.size(), 2 * kLine);
  const EngineLogHeader header = HeaderOf(bytes);
  EXPECT_EQ(header.capacity, 10000u);
  EXPECT_EQ(header.nextIndex, 1u);
  EXPECT_EQ(header.reserved, 0u);
  EXPECT_EQ(bytes.substr(12, 306), std::string(306, ' '));
  EXPECT_EQ(bytes.substr(318, 2), "\r\n");

  const std::string line = bytes.substr(kLine);
  for (int i = 0; i < 14; ++i) EXPECT_TRUE(line[i] >= '0' && line[i] <= '9') << i;
  EXPECT_EQ(line.substr(0, 2), "20");
  EXPECT_EQ(line.substr(14, 10), "00020007C ");
  EXPECT_EQ(line.substr(24, 9), std::string("Holdvane\0", 9));
  EXPECT_EQ(line.substr(40, 14), std::string("Holdvane_Init\0", 14));
  EXPECT_EQ(TextOfLine(bytes, 0), "mailslot failed (7, 5)");
  EXPECT_EQ(line.substr(312, 6), std::string(6, ' '));
  EXPECT_EQ(line.substr(318, 2), "\r\n");
}

TEST_F(EngineLogTest, TheLineAfterTheTenThousandthOverwritesTheFirst) {
  for (int i = 0; i < 10000; ++i) Write(u"line " + std::u16string(1, u'a' + i % 26));
  std::string bytes = ReadWholeFile(LogPath());
  EXPECT_EQ(bytes.size(), 10001 * kLine);
  EXPECT_EQ(HeaderOf(bytes).nextIndex, 10000u);

  Write(u"the ring turned");
  bytes = ReadWholeFile(LogPath());
  EXPECT_EQ(bytes.size(), 10001 * kLine);  // never grows past the header and 10,000 lines
  EXPECT_EQ(HeaderOf(bytes).nextIndex, 1u);
  EXPECT_EQ(TextOfLine(bytes, 0), "the ring turned");
  EXPECT_EQ(TextOfLine(bytes, 1), "line b");
}

TEST_F(EngineLogTest, AHeaderThatCannotBeTrustedIsRepaired) {
  struct Case {
    const char* name;
    std::string file;
    size_t expectedLine;  // where the new line goes
    size_t expectedSize;
  };
  const Case cases[] = {
      {"a sound header", LogFile(10000, 5, 10), 5, 11 * kLine},
      {"a wrong capacity is ignored", LogFile(7, 5, 10), 5, 11 * kLine},
      {"a capacity of 0 is ignored", LogFile(0, 5, 10), 5, 11 * kLine},
      {"an index past the ring restarts it", LogFile(10000, 10001, 10), 0, 11 * kLine},
      {"an index of 0xFFFFFFFF restarts it", LogFile(10000, 0xFFFFFFFF, 10), 0, 11 * kLine},
      {"a full ring turns", LogFile(10000, 10000, 10), 0, 11 * kLine},
      {"an index past a file cut short goes after its last line", LogFile(10000, 50, 10), 10,
       12 * kLine},
      {"a file cut inside a line", LogFile(10000, 50, 3).substr(0, 3 * kLine + 100), 2, 4 * kLine},
      {"a file shorter than its header record", std::string(100, 'x'), 0, 2 * kLine},
      {"an empty file", "", 0, 2 * kLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(LogPath(), c.file);
    Write(u"new");
    const std::string bytes = ReadWholeFile(LogPath());
    EXPECT_EQ(bytes.size(), c.expectedSize);
    EXPECT_EQ(TextOfLine(bytes, c.expectedLine), "new");
    const EngineLogHeader header = HeaderOf(bytes);
    EXPECT_EQ(header.capacity, 10000u);
    EXPECT_EQ(header.nextIndex, c.expectedLine + 1);
  }
}

TEST_F(EngineLogTest, TextsAreCutToTheirFieldsWithoutSplittingACharacter) {
  struct Case {
    std::u16string text;
    std::string expected;
  };
  const Case cases[] = {
      {std::u16string(300, u'a'), std::string(255, 'a')},
      {std::u16string(254, u'a') + u"\u3042", std::string(254, 'a')},  // the pair would not fit
      {std::u16string(253, u'a') + u"\u3042", std::string(253, 'a') + "\x82\xa0"},
      {u"\u65e5\u672c", "\x93\xfa\x96\x7b"},
  };
  for (const Case& c : cases) {
    WriteWholeFile(LogPath(), "");
    Write(c.text);
    EXPECT_EQ(TextOfLine(ReadWholeFile(LogPath()), 0), c.expected);
  }
  WriteWholeFile(LogPath(), "");
  EngineLogWrite(kLogWarning, u"1", u"x", u"12345", u"AFunctionNameLongerThanSixteen");
  const std::string line = ReadWholeFile(LogPath()).substr(kLine);
  EXPECT_EQ(line.substr(14, 9), "00011234W");
  EXPECT_EQ(line.substr(40, 16), std::string("AFunctionNameLo\0", 16));
}

TEST_F(EngineLogTest, WritersInSeveralProcessesLoseNoLine) {
  constexpr int kProcesses = 4;
  constexpr int kLinesEach = 150;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kLinesEach; ++i) {
        Write(u"p" + std::u16string(1, u'0' + p) + u" " + std::u16string(1, u'A' + i / 26) +
              std::u16string(1, u'a' + i % 26));
      }
      ::_exit(0);
    }
  }
  for (int p = 0; p < kProcesses; ++p) {
    int status = 0;
    ::wait(&status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  const std::string bytes = ReadWholeFile(LogPath());
  ASSERT_EQ(bytes.size(), (kProcesses * kLinesEach + 1) * kLine);
  EXPECT_EQ(HeaderOf(bytes).nextIndex, static_cast<uint32_t>(kProcesses * kLinesEach));
  std::set<std::string> texts;
  for (int i = 0; i < kProcesses * kLinesEach; ++i) texts.insert(TextOfLine(bytes, i));
  EXPECT_EQ(texts.size(), static_cast<size_t>(kProcesses * kLinesEach));
}

// Holdvane.log in a folder the whole group may write: a link there is not followed (its target is
// neither cut nor written), a FIFO does not hold the writer up, and the refusal of some other
// file is logged with its reason.
TEST_F(EngineLogTest, ALinkOrAFifoNamedLikeTheLogIsNeverWritten) {
  ::chmod(dir.File("log").c_str(), 02770);
  const std::string target = dir.File("target");
  WriteWholeFile(target, "not a log");
  ASSERT_EQ(::symlink(target.c_str(), LogPath().c_str()), 0);
  ::alarm(20);
  Write(u"through the link");
  EXPECT_EQ(ReadWholeFile(target), "not a log");
  ASSERT_EQ(::unlink(LogPath().c_str()), 0);
  ASSERT_EQ(::mkfifo(LogPath().c_str(), 0660), 0);
  Write(u"into the FIFO");
  ::alarm(0);
  ASSERT_EQ(::unlink(LogPath().c_str()), 0);

  EngineLogRefusal(dir.File("log/KestrinBase.ctl"), "a FIFO");
  const std::string bytes = ReadWholeFile(LogPath());
  ASSERT_EQ(bytes.size(), 2 * kLine);
  EXPECT_EQ(TextOfLine(bytes, 0), "Refused " + dir.File("log/KestrinBase.ctl") + ": it is a FIFO");
}

TEST(EngineLogFolderTest, WithoutALogFolderNothingIsWritten) {
  TempDir dir;
  {
    // No ApplicationLog value in either section.
    EngineConfig config(dir.File("install"), dir.File("project"), "");
    EngineLogForgetFolder();
    EngineLogWrite(kLogStatus, u"0001", u"lost", u"0000", u"WinMain");
  }
  {
    // A value naming a folder that does not exist: the log does not create it.
    EngineConfig config(dir.File("install"), dir.File("project"), dir.File("nolog"));
    EngineLogForgetFolder();
    EngineLogWrite(kLogStatus, u"0001", u"lost", u"0000", u"WinMain");
    EXPECT_FALSE(FileExists(dir.File("nolog")));
  }
  EngineLogForgetFolder();
  EXPECT_FALSE(FileExists(dir.File("install")));
  EXPECT_FALSE(FileExists(dir.File("Holdvane.log")));
}

// At a first start the log folder is made after the first lines: they wait and come first.
TEST(EngineLogFolderTest, LinesWrittenBeforeTheFolderExistsComeFirstOnceItDoes) {
  TempDir dir;
  EngineConfig config(dir.File("install"), dir.File("project"), dir.File("log"));
  EngineLogForgetFolder();
  EngineLogWrite(kLogStatus, u"0001", u"Holdvane start 1.0", u"0000", u"WinMain");
  EngineLogWrite(kLogStatus, u"0001", u"second", u"0000", u"WinMain");
  EXPECT_FALSE(FileExists(dir.File("log")));
  ASSERT_EQ(::mkdir(dir.File("log").c_str(), 0755), 0);
  EngineLogWrite(kLogStatus, u"0002", u"after the folder", u"0000", u"Holdvane_Init");
  const std::string bytes = ReadWholeFile(dir.File("log/Holdvane.log"));
  ASSERT_EQ(HeaderOf(bytes).nextIndex, 3u);
  EXPECT_EQ(TextOfLine(bytes, 0), "Holdvane start 1.0");
  EXPECT_EQ(TextOfLine(bytes, 1), "second");
  EXPECT_EQ(TextOfLine(bytes, 2), "after the folder");
  EngineLogForgetFolder();
}

TEST_F(EngineLogTest, PostedLinesWaitForABusyLogAndTheirOverflowIsCounted) {
  Write(u"first");
  // Another writer holds the file: a post returns at once and keeps its line.
  platform::UniqueFd holder(::open(LogPath().c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  const size_t posts = kEngineLogPostedCapacity + 5;
  for (size_t i = 0; i < posts; ++i) {
    EngineLogPost(kLogSnmp, u"0001", u"posted " + std::u16string(1, u'a' + char16_t(i % 26)),
                  u"0001", u"SnmpApiCallback4");
  }
  EXPECT_EQ(HeaderOf(ReadWholeFile(LogPath())).nextIndex, 1u);

  // Free again: the next write puts the waiting lines and the count of the lost ones first.
  holder.Reset();
  Write(u"last");
  const std::string bytes = ReadWholeFile(LogPath());
  const size_t total = 1 + kEngineLogPostedCapacity + 1 + 1;
  ASSERT_EQ(HeaderOf(bytes).nextIndex, total);
  EXPECT_EQ(TextOfLine(bytes, 0), "first");
  EXPECT_EQ(TextOfLine(bytes, 1), "posted a");
  EXPECT_EQ(TextOfLine(bytes, kEngineLogPostedCapacity), "posted v");  // 255 % 26 = 21
  EXPECT_EQ(TextOfLine(bytes, total - 2), " 5 log lines lost while the log was busy");
  EXPECT_EQ(TextOfLine(bytes, total - 1), "last");

  // With the log free, a post writes at once, and a flush with nothing waiting writes nothing.
  EngineLogPost(kLogSnmp, u"0001", u"at once", u"0001", u"SnmpApiCallback4");
  EngineLogFlush();
  const std::string after = ReadWholeFile(LogPath());
  ASSERT_EQ(HeaderOf(after).nextIndex, total + 1);
  EXPECT_EQ(TextOfLine(after, total), "at once");
}

TEST_F(EngineLogTest, AFloodOfOneKindOfEventWritesOneLineAndOneCount) {
  LogFloodGate gate(u"0004", u"0002", u"LockedRequests", u" Requests dropped: %d more");
  Write(u"before the flood");
  for (int i = 0; i < 10000; ++i) {
    gate.Log(kLogWarning, u" Request dropped: " + std::u16string(1, u'0' + char16_t(i % 10)));
  }
  gate.Flush();  // the interval is not over: nothing yet
  std::string bytes = ReadWholeFile(LogPath());
  ASSERT_EQ(HeaderOf(bytes).nextIndex, 2u);
  EXPECT_EQ(TextOfLine(bytes, 0), "before the flood");
  EXPECT_EQ(TextOfLine(bytes, 1), " Request dropped: 0");

  gate.Flush(true);  // the end of the run: the count is not lost
  gate.Flush(true);  // nothing more was counted
  bytes = ReadWholeFile(LogPath());
  ASSERT_EQ(HeaderOf(bytes).nextIndex, 3u);
  EXPECT_EQ(TextOfLine(bytes, 2), " Requests dropped: 9999 more");
  EngineLogRecord line{};
  std::memcpy(&line, bytes.data() + 3 * kLine, sizeof line);
  EXPECT_EQ(line.level, 'W');
  EXPECT_EQ(std::string(line.functionNumber, 4) + std::string(line.messageNumber, 4), "00040002");
  EXPECT_STREQ(line.functionName, "LockedRequests");

  // Once an interval has passed, the next event is written again, after the count of its
  // predecessors.
  gate.SetIntervalForTest(std::chrono::milliseconds(0));
  gate.Log(kLogWarning, u" Request dropped: again");
  bytes = ReadWholeFile(LogPath());
  ASSERT_EQ(HeaderOf(bytes).nextIndex, 4u);
  EXPECT_EQ(TextOfLine(bytes, 3), " Request dropped: again");
}

TEST_F(EngineLogTest, AGateWithABurstWritesThatManyLinesThenCounts) {
  LogFloodGate gate(u"0003", u"0007", u"Service_Main", u" Requests accepted (S4): %d more", 3,
                    std::chrono::hours(1));
  for (int i = 0; i < 10; ++i) {
    gate.Log(kLogStatus, u" Request " + std::u16string(1, u'0' + char16_t(i)));
  }
  gate.Flush();  // no line is due for an hour
  gate.Flush(true);
  const std::string bytes = ReadWholeFile(LogPath());
  ASSERT_EQ(HeaderOf(bytes).nextIndex, 4u);
  EXPECT_EQ(TextOfLine(bytes, 0), " Request 0");
  EXPECT_EQ(TextOfLine(bytes, 1), " Request 1");
  EXPECT_EQ(TextOfLine(bytes, 2), " Request 2");
  EXPECT_EQ(TextOfLine(bytes, 3), " Requests accepted (S4): 7 more");
}

// Work that a request starts (a search, a hub's poll) is logged whole or not at all against the
// user's gate: the first work the gate admits writes every line, and the gate owes what it lacked;
// a request's line and the next work then find it owing, and are counted whole.
TEST_F(EngineLogTest, AWorkIsLoggedWholeOrNotAtAll) {
  LogFloodGate gate(u"0003", u"0010", u"Service_Main", u" Requests of user 7: %d more", 3,
                    std::chrono::hours(1));
  {
    const LogFloodWork search(&gate);
    for (int i = 0; i < 5; ++i) Write(u" first search " + std::u16string(1, u'0' + char16_t(i)));
  }
  {
    const LogFloodScope request(&gate);
    Write(u" a request");
  }
  {
    const LogFloodWork search(&gate);
    for (int i = 0; i < 5; ++i) Write(u" second search");
  }
  Write(u" a line of nobody's");
  gate.Flush(true);
  const std::string bytes = ReadWholeFile(LogPath());
  ASSERT_EQ(HeaderOf(bytes).nextIndex, 7u);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(TextOfLine(bytes, i), " first search " + std::string(1, char('0' + i)));
  }
  EXPECT_EQ(TextOfLine(bytes, 5), " a line of nobody's");
  EXPECT_EQ(TextOfLine(bytes, 6), " Requests of user 7: 6 more");
}

}  // namespace
}  // namespace kestrin
