// holdvane's command line: which arguments start the engine, which answer and end, which are
// refused; and the real program, asked for its version, its help or an unknown option, answering
// on the right stream with the right status and starting nothing (no log, no ready mark).

#include "engine/service/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::EngineConfig;
using testing::FileExists;
using testing::ScopedEnv;
using testing::TempDir;

const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";

TEST(CommandLineTest, OptionsDecideAndServiceArgumentsRun) {
  struct Case {
    std::vector<const char*> arguments;
    CommandLineAction action;
    std::string refused;
  };
  const Case cases[] = {
      {{}, CommandLineAction::kRun, ""},
      // The words the manager passes when it starts the engine itself.
      {{"Kestrin-manager", "Manager-Start", "Manager-Start"}, CommandLineAction::kRun, ""},
      {{"--version"}, CommandLineAction::kVersion, ""},
      {{"--help"}, CommandLineAction::kHelp, ""},
      {{"Manager-Start", "--version"}, CommandLineAction::kVersion, ""},
      {{"--help", "--bogus"}, CommandLineAction::kHelp, ""},
      {{"--bogus", "--version"}, CommandLineAction::kRefused, "--bogus"},
      {{"-v"}, CommandLineAction::kRefused, "-v"},
      {{"-"}, CommandLineAction::kRefused, "-"},
      {{"--version=1"}, CommandLineAction::kRefused, "--version=1"},
      {{"--VERSION"}, CommandLineAction::kRefused, "--VERSION"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"holdvane"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(::testing::PrintToString(argv));
    const CommandLineChoice choice = CommandLineRead(int(argv.size()), argv.data());
    EXPECT_EQ(choice.action, c.action);
    EXPECT_EQ(choice.refused, c.refused);
  }
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  ::close(fd);
  return text;
}

// Runs holdvane with the arguments and collects what it wrote; standard output and standard error
// are small, so reading one after the other cannot block the program.
Outcome RunHoldvane(const std::vector<std::string>& arguments) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    std::vector<char*> argv = {const_cast<char*>(kHoldvane.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(kHoldvane.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Outcome outcome;
  outcome.out = ReadAll(out[0]);
  outcome.err = ReadAll(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

class HoldvaneOptionsTest : public ::testing::Test {
 protected:
  HoldvaneOptionsTest()
      : config(dir.File("Install"), dir.File("Project"), dir.File("Log")),
        runFolder("KESTRIN_RUN_DIR", dir.File("run")),
        noNotify("NOTIFY_SOCKET", "") {}

  // Nothing of an engine's start: no folder made, no log line, no ready mark.
  void ExpectNothingStarted() {
    EXPECT_FALSE(FileExists(dir.File("Log")));
    EXPECT_FALSE(FileExists(dir.File("Install")));
    EXPECT_FALSE(FileExists(dir.File("run")));
  }

  TempDir dir;
  EngineConfig config;
  ScopedEnv runFolder;
  ScopedEnv noNotify;
};

TEST_F(HoldvaneOptionsTest, VersionPrintsAndEnds) {
  const Outcome outcome = RunHoldvane({"--version"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "holdvane " KESTRIN_VERSION "\n");
  EXPECT_EQ(outcome.err, "");
  ExpectNothingStarted();
}

TEST_F(HoldvaneOptionsTest, HelpPrintsUsageAndEnds) {
  const Outcome outcome = RunHoldvane({"--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out.rfind("Usage: holdvane [--version | --help]\n", 0), 0u) << outcome.out;
  EXPECT_NE(outcome.out.find("--version"), std::string::npos);
  EXPECT_EQ(outcome.err, "");
  ExpectNothingStarted();
}

TEST_F(HoldvaneOptionsTest, UnknownOptionIsRefusedWithUsage) {
  const Outcome outcome = RunHoldvane({"--foreground"});
  EXPECT_EQ(outcome.status, 64);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "holdvane: unknown option --foreground\nUsage: holdvane [--version | --help]\n");
  ExpectNothingStarted();
}

}  // namespace
}  // namespace kestrin
