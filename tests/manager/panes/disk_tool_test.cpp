// The disk tool is started as the configured command with the device's MAC and address as its
// arguments, never through a shell, and not at all without a configured program.

#include "manager/panes/disk_tool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/win_error.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::TempDir;
using testing::WriteWholeFile;

constexpr uint8_t kMac[6] = {0x00, 0x0C, 0x29, 0xAB, 0xCD, 0xEF};
constexpr uint8_t kAddress[4] = {198, 18, 7, 42};

// What the stub wrote into the FIFO, read until it closes it (at most ten seconds).
std::string ReadFifo(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "open failed";
  std::string text;
  bool writerSeen = false;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
      writerSeen = true;
      continue;
    }
    if (n == 0 && writerSeen) break;  // the stub closed its end
    if (n == 0) {
      // No writer yet: POLLHUP without data; wait for the stub to open.
      ::usleep(1000);
    }
  }
  ::close(fd);
  return text;
}

TEST(DiskTool, TheConfiguredProgramGetsItsExactArguments) {
  TempDir dir;
  const std::string fifo = dir.File("arguments");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The stub writes each argument on a line of its own; "$0" would be the shell's own name.
  const std::string stub = dir.File("disk tool");
  WriteWholeFile(stub, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + fifo + "'\n");
  ASSERT_EQ(::chmod(stub.c_str(), 0700), 0);
  const std::string config = dir.File("kestrin.conf");
  WriteWholeFile(config,
                 "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\nDiskTool = " + stub + "\n");
  testing::ScopedEnv env("KESTRIN_CONFIG", config);

  const std::string program = DiskToolProgram();
  EXPECT_EQ(program, stub);
  ASSERT_EQ(DiskToolStart(program, kMac, kAddress), 0u);
  EXPECT_EQ(ReadFifo(fifo),
            "SMART\nMACADDRESS:00-0C-29-AB-CD-EF\nIP4ADDRESS:198.18.7.42\nRUN\nKESTRIN\nTEST1\n"
            "TEST2\n");
}

TEST(DiskTool, NothingStartsWithoutAConfiguredProgram) {
  TempDir dir;
  const std::string config = dir.File("kestrin.conf");
  WriteWholeFile(config, "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\nInstallLocation = " +
                             dir.Path() + "\n");
  testing::ScopedEnv env("KESTRIN_CONFIG", config);
  EXPECT_EQ(DiskToolProgram(), "");
  EXPECT_EQ(DiskToolStart("", kMac, kAddress), platform::kErrorFileNotFound);
  EXPECT_EQ(DiskToolStart(dir.File("missing"), kMac, kAddress), platform::kErrorFileNotFound);
}

}  // namespace
}  // namespace kestrin
