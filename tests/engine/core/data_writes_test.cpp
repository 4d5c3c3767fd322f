// Failed writes of stored data as the engine's log tells them: every line says why in words (a full
// disk, a read-only folder, a folder put where a file goes, a record past the end), and however
// many of the other files failed first, the first failure of each stored list is named.

#include "engine/core/data_writes.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/record_file.h"
#include "engine/core/log.h"
#include "platform/codepage.h"
#include "tests/support/child_process.h"
#include "tests/support/engine_config.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ChildProcess;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

// The texts of the log's lines, in order.
std::vector<std::string> LogTexts(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  std::vector<std::string> texts;
  for (size_t at = kEngineLogLineBytes; at + kEngineLogLineBytes <= bytes.size();
       at += kEngineLogLineBytes) {
    EngineLogRecord line{};
    std::memcpy(&line, bytes.data() + at, sizeof line);
    texts.emplace_back(line.text, strnlen(line.text, sizeof line.text));
  }
  return texts;
}

class DataWritesTest : public ::testing::Test {
 protected:
  DataWritesTest() : config(dir.File("Install"), dir.File("Project"), dir.File("Log")) {
    for (const char* folder : {"Install", "Project", "Project/Devs", "Log"}) {
      ::mkdir(dir.File(folder).c_str(), 0770);
    }
    EngineLogForgetFolder();
    DataWriteLogResetForTest();
  }
  ~DataWritesTest() override {
    DataWriteLogResetForTest();
    EngineLogForgetFolder();
  }

  std::vector<std::string> Log() const { return LogTexts(dir.File("Log/Holdvane.log")); }

  // Writes `bytes` to `path` in `mode` and has the result checked as the engine's writers do.
  static bool Write(const std::string& path, int32_t mode, const std::string& bytes,
                    StoredFile file = StoredFile::kOther) {
    uint32_t error = 0;
    const std::u16string wide = platform::Utf8ToUtf16(path);
    const int rc = RecordFileWrite(PathArg(wide), static_cast<uint32_t>(bytes.size()), mode,
                                   bytes.data(), &error);
    return DataWriteChecked(rc, error, wide, file);
  }

  TempDir dir;
  testing::EngineConfig config;
};

// Each failure as a site meets it, and the words its log line ends with. A full disk and a
// read-only folder need a small file system of their own, mounted in a mount namespace of a child
// process; the other cases run there too.
TEST_F(DataWritesTest, EveryFailedWriteSaysWhyInWords) {
  const std::string disk = dir.File("disk");
  const std::string frozen = dir.File("frozen");
  ASSERT_EQ(::mkdir(disk.c_str(), 0770), 0);
  ASSERT_EQ(::mkdir(frozen.c_str(), 0770), 0);
  struct Case {
    const char* name;
    std::string path;
    int32_t mode;
    size_t bytes;
    std::function<void()> before;  // what stands in the way, made in the child
    const char* why;               // the end of the log line
    bool needsMount;
  };
  const std::vector<Case> cases = {
      {"a full disk", disk + "/C6124604.SW.DEVS", kRecordReplace, 32 * 1024,
       [&] { WriteWholeFile(disk + "/filler", std::string(56 * 1024, 'f')); },
       "(-56, 39): No space left on device", true},
      {"a full disk at an append", disk + "/Scan101.report", kRecordAppend, 32 * 1024, [] {},
       "(-56, 39): No space left on device", true},
      {"a read-only folder", frozen + "/C6124604.SW.DEVS", kRecordReplace, 144, [] {},
       ": Read-only file system", true},
      {"a folder where the file goes", dir.File("Project/Devs/02-00-00-00-00-21.name.dev"),
       kRecordReplace, 600,
       [&] { ::mkdir(dir.File("Project/Devs/02-00-00-00-00-21.name.dev").c_str(), 0770); },
       "(-43, 5): refused, it is a folder", false},
      {"a record past the end, after a failure of another file",
       dir.File("Project/Devs/C6124604.SW.LINK"), 3, 256,
       [&] {
         WriteWholeFile(dir.File("Project/Devs/C6124604.SW.LINK"), std::string(256, 'l'));
         // A read of a file in a missing folder leaves ENOENT as the thread's last error.
         char buffer[4];
         uint32_t error = 0;
         RecordFileRead(PathArg(platform::Utf8ToUtf16(dir.File("missing/file"))), 4, 1, buffer,
                        sizeof buffer, &error);
       },
       "(-58, 0): the record lies beyond the end of the file", false},
  };

  ChildProcess child([&](ChildProcess& self) {
    const bool mounted = ::unshare(CLONE_NEWNS) == 0 &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") == 0 &&
                         ::mount("tmpfs", frozen.c_str(), "tmpfs", MS_RDONLY, nullptr) == 0;
    for (const Case& c : cases) {
      if (c.needsMount && !mounted) continue;
      c.before();
      DataWriteLogResetForTest();
      if (Write(c.path, c.mode, std::string(c.bytes, 'n'))) return 1;
    }
    self.Tell(mounted ? 'y' : 's');
    return 0;
  });
  const char heard = child.Heard();
  ASSERT_EQ(child.Wait(), 0);
  const std::vector<std::string> log = Log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsMount && heard != 'y') continue;
    const std::string start = " " + c.path + " not written ";
    const auto line = std::find_if(
        log.begin(), log.end(), [&](const std::string& text) { return text.rfind(start, 0) == 0; });
    ASSERT_NE(line, log.end());
    EXPECT_TRUE(line->ends_with(c.why)) << *line;
  }
  for (const std::string& text : log) EXPECT_EQ(text.find("Unknown error"), std::string::npos);
  if (heard != 'y') GTEST_SKIP() << "no mount namespace here: the full disk and read-only cases";
}

// A member puts folders where thirty devices' name files go: the other files' gate names five and
// counts the rest, but each stored list that fails after them is named all the same, once; its
// second failure is counted in a summary of its own.
TEST_F(DataWritesTest, EachStoredListsFirstFailureIsNamedWhateverFailedBefore) {
  for (int i = 0; i < 30; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Project/Devs/02-00-00-00-00-%02X.name.dev", i);
    ASSERT_EQ(::mkdir(dir.File(name).c_str(), 0770), 0);
    EXPECT_FALSE(Write(dir.File(name), kRecordReplace, std::string(600, 'n')));
  }
  struct List {
    StoredFile file;
    const char* path;
    const char* summary;
  };
  const List lists[] = {
      {StoredFile::kDeviceList, "Install/device_list.all", " Device list not written: 1 more"},
      {StoredFile::kAlertList, "Project/alert_dev.List", " Alert list not written: 1 more"},
      {StoredFile::kSearchLog, "Log/Scan101.log", " Search log not written: 1 more"},
      {StoredFile::kReport, "Log/Scan101.report", " Search report not written: 1 more"},
  };
  for (const List& list : lists) {
    ASSERT_EQ(::mkdir(dir.File(list.path).c_str(), 0770), 0);
    for (int time = 0; time < 2; ++time) {
      EXPECT_FALSE(Write(dir.File(list.path), kRecordAppend, std::string(88, 'l'), list.file));
    }
  }
  DataWriteLogFlush();

  const std::vector<std::string> log = Log();
  const auto count = [&log](const std::string& start) {
    return std::count_if(log.begin(), log.end(),
                         [&](const std::string& text) { return text.rfind(start, 0) == 0; });
  };
  EXPECT_EQ(count(" " + dir.File("Project/Devs/")), 5);
  EXPECT_EQ(count(" Stored data not written: 25 more failed writes since the last line"), 1);
  for (const List& list : lists) {
    SCOPED_TRACE(list.path);
    EXPECT_EQ(count(" " + dir.File(list.path) + " not written ("), 1);
    EXPECT_EQ(count(list.summary), 1);
  }
}

}  // namespace
}  // namespace kestrin
