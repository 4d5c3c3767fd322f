// The string-table build step: what it writes for a good table, and that a bad one stops the
// build with the line at fault and leaves no output behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

struct GenRun {
  int exitCode = -1;
  std::string errors;
};

GenRun Generate(const TempDir& dir, const std::string& table) {
  WriteWholeFile(dir.File("table.tsv"), table);
  const std::string in = dir.File("table.tsv");
  const std::string out = dir.File("table.cpp");
  const std::string err = dir.File("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char* argv[] = {STRING_TABLE_GEN, in.c_str(), out.c_str(), nullptr};
  pid_t pid = 0;
  GenRun run;
  if (posix_spawn(&pid, STRING_TABLE_GEN, &actions, nullptr, const_cast<char**>(argv), environ) ==
      0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.errors = ReadWholeFile(err);
  return run;
}

TEST(StringTableGenTest, WritesASortedTable) {
  TempDir dir;
  const GenRun run = Generate(dir,
                              "# comment\r\n"
                              "7\tsay \"hi\"\\r\\n\r\n"
                              "\n"
                              "5\t\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 %d\\t\\\\\n"
                              "06\traw\ttab\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string cpp = ReadWholeFile(dir.File("table.cpp"));
  const size_t five = cpp.find("{5, u\"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 %d\\t\\\\\"},");
  const size_t six = cpp.find("{6, u\"raw\\ttab\"},");
  const size_t seven = cpp.find("{7, u\"say \\\"hi\\\"\\r\\n\"},");
  ASSERT_NE(five, std::string::npos) << cpp;
  ASSERT_NE(six, std::string::npos) << cpp;
  ASSERT_NE(seven, std::string::npos) << cpp;
  EXPECT_LT(five, six);
  EXPECT_LT(six, seven);
  EXPECT_NE(cpp.find("std::array<ResStringEntry, 3>"), std::string::npos);
  EXPECT_NE(cpp.find("kProgramStrings{kEntries}"), std::string::npos);
}

TEST(StringTableGenTest, RefusesBadTables) {
  const struct {
    const char* name;
    std::string table;
    std::string error;
  } cases[] = {
      {"duplicate id", "# x\n5\ta\n6\tb\n5\tc\n", ":4: duplicate id 5 (first on line 2)"},
      {"duplicate with leading zero", "5\ta\n005\tb\n", ":2: duplicate id 5"},
      {"no tab", "5 text\n", ":1: no TAB"},
      {"id not a number", "x5\ttext\n", ":1: the id \"x5\" is not a number"},
      {"id zero", "0\ttext\n", "not a number in 1..65535"},
      {"id too large", "65536\ttext\n", "not a number in 1..65535"},
      {"unknown escape", "5\tbad \\q\n", ":1: unknown escape \\q"},
      {"backslash at the end", "5\tbad \\\n", "a backslash ends the text"},
      {"malformed UTF-8", "5\tbad \xFF\n", "not well-formed UTF-8"},
      {"overlong UTF-8", "5\tbad \xC0\xAF\n", "not well-formed UTF-8"},
      {"cut UTF-8", "5\tbad \xE3\x83\n", "not well-formed UTF-8"},
      {"control character", std::string("5\tbad \x01\n"), "control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const GenRun run = Generate(dir, c.table);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
    EXPECT_FALSE(FileExists(dir.File("table.cpp")));
    EXPECT_FALSE(FileExists(dir.File("table.cpp.tmp")));
  }
}

}  // namespace
}  // namespace kestrin
