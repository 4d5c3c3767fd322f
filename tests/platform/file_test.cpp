// The file layer against names that a hostile member of the shared group can put in a shared
// folder: links to files and folders outside, FIFOs, sockets, device nodes, hard links and
// folders. Each is refused with its reason, nothing outside is read or changed, and nothing hangs.

#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_replace.h"
#include "platform/shared_path.h"
#include "platform/win_error.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin::platform {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteWholeFile;

std::vector<std::string> refusals;
void RecordRefusal(std::string_view path, std::string_view reason) {
  refusals.push_back(std::string(path) + ": " + std::string(reason));
}

// A FIFO opened the old way would block the test for ever; a deadline turns that into a failure.
class Deadline {
 public:
  Deadline() { ::alarm(20); }
  ~Deadline() { ::alarm(0); }
};

class SharedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    refusals.clear();
    RefusalReportsResetForTest();
    SetRefusalSink(&RecordRefusal);
    // The shared folder as the policy makes it: writable by the group.
    ASSERT_EQ(::mkdir(Shared().c_str(), 02770), 0);
    ASSERT_EQ(::chmod(Shared().c_str(), 02770), 0);
    ASSERT_EQ(::mkdir(dir.File("outside").c_str(), 0700), 0);
    WriteWholeFile(Outside(), "precious");
  }
  void TearDown() override { SetRefusalSink(nullptr); }

  std::string Shared() const { return dir.File("shared"); }
  std::string Name(const std::string& name) const { return Shared() + "/" + name; }
  std::string Outside() const { return dir.File("outside/secret"); }

  // Puts the hostile kind `kind` at Name(name). False when this machine cannot make it.
  bool Plant(const std::string& kind, const std::string& name) {
    const std::string path = Name(name);
    if (kind == "link to a file outside") return ::symlink(Outside().c_str(), path.c_str()) == 0;
    if (kind == "dangling link") return ::symlink(dir.File("nowhere").c_str(), path.c_str()) == 0;
    if (kind == "link to a folder") {
      return ::symlink(dir.File("outside").c_str(), path.c_str()) == 0;
    }
    if (kind == "FIFO") return ::mkfifo(path.c_str(), 0660) == 0;
    if (kind == "hard link to a file outside") return ::link(Outside().c_str(), path.c_str()) == 0;
    if (kind == "folder") return ::mkdir(path.c_str(), 0770) == 0;
    if (kind == "device node") return ::mknod(path.c_str(), S_IFCHR | 0660, makedev(1, 3)) == 0;
    if (kind == "socket") {
      sockets.emplace_back(::socket(AF_UNIX, SOCK_STREAM, 0));
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path) return false;
      path.copy(address.sun_path, path.size());
      return ::bind(sockets.back().Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) ==
             0;
    }
    return false;
  }

  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempDir dir;
  std::vector<UniqueFd> sockets;
};

const char* const kHostileKinds[] = {
    "link to a file outside",      "dangling link", "link to a folder", "FIFO",
    "hard link to a file outside", "folder",        "device node",      "socket",
};

TEST_F(SharedFolderTest, EveryOpenRefusesWhatIsNotARegularFile) {
  struct Open {
    const char* name;
    uint32_t access;
    uint32_t share;
    uint32_t disposition;
  } const opens[] = {
      {"reader", kGenericRead, kFileShareRead | kFileShareWrite, kOpenExisting},
      {"writer", kGenericRead | kGenericWrite, kFileShareRead, kOpenExisting},
      {"appender", kGenericRead | kGenericWrite, kFileShareRead, kOpenAlways},
      {"create-always", kGenericRead | kGenericWrite, kFileShareRead, kCreateAlways},
      {"truncate", kGenericWrite, kFileShareRead, kTruncateExisting},
  };
  struct stat before {};
  ASSERT_EQ(::stat(Outside().c_str(), &before), 0);
  Deadline deadline;
  int planted = 0;
  for (const char* kind : kHostileKinds) {
    const std::string name = "n" + std::to_string(planted++);
    if (!Plant(kind, name)) {
      std::printf("cannot make a %s here; that row is left out\n", kind);
      continue;
    }
    for (const Open& open : opens) {
      SCOPED_TRACE(std::string(kind) + ", " + open.name);
      UniqueFd fd;
      bool existed = false;
      const uint32_t error =
          FileOpenOnce(Name(name), open.access, open.share, open.disposition, 0660, fd, existed);
      EXPECT_EQ(error, kErrorAccessDenied);
      EXPECT_FALSE(fd.Valid());
    }
    SCOPED_TRACE(kind);
    bool existed = false;
    ReplaceStage stage{};
    EXPECT_EQ(FileReplaceOnce(Name(name), "new", 3, ReplaceOptions{}, existed, stage),
              kErrorAccessDenied);
    EXPECT_EQ(stage, ReplaceStage::kLock);
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(refusals.back().rfind(Name(name) + ": ", 0), 0u) << refusals.back();
  }
  EXPECT_EQ(ReadWholeFile(Outside()), "precious");
  struct stat after {};
  ASSERT_EQ(::stat(Outside().c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_size, before.st_size);
  // Nothing was created outside, and no temporary file was left in the shared folder.
  EXPECT_FALSE(FileExists(dir.File("nowhere")));
  EXPECT_EQ(Entries(dir.File("outside")), std::vector<std::string>{"secret"});
  for (const std::string& entry : Entries(Shared())) EXPECT_NE(entry.front(), '.') << entry;
}

// A member can make any number of names that are refused: each is reported once a minute, and all
// of them together at most 20 lines a minute; the refusals left out are counted in one line with
// the first report of a later minute.
TEST_F(SharedFolderTest, RefusalsAreReportedOnceAMinutePerNameHoweverManyNames) {
  Deadline deadline;
  const auto open = [&](const std::string& name) {
    UniqueFd fd;
    bool existed = false;
    EXPECT_EQ(FileOpenOnce(Name(name), kGenericRead, kFileShareRead | kFileShareWrite,
                           kOpenExisting, 0660, fd, existed),
              kErrorAccessDenied);
  };
  for (int n = 0; n < 300; ++n) {
    ASSERT_EQ(::symlink(Outside().c_str(), Name("host" + std::to_string(n)).c_str()), 0);
  }

  // 17 names, each refused 50 times: 17 lines, and 17 more a minute later.
  for (int minute = 1; minute <= 2; ++minute) {
    for (int round = 0; round < 50; ++round) {
      for (int n = 0; n < 17; ++n) open("host" + std::to_string(n));
    }
    ASSERT_EQ(refusals.size(), 17u * static_cast<size_t>(minute));
    RefusalReportsAdvanceForTest(std::chrono::seconds(61));
  }
  for (int n = 0; n < 17; ++n) {
    EXPECT_EQ(refusals[static_cast<size_t>(n)],
              Name("host" + std::to_string(n)) + ": a symbolic link");
  }

  // 300 names three times within one minute: 20 lines; the rest are told as a count.
  refusals.clear();
  for (int round = 0; round < 3; ++round) {
    for (int n = 0; n < 300; ++n) open("host" + std::to_string(n));
  }
  EXPECT_EQ(refusals.size(), 20u);
  RefusalReportsAdvanceForTest(std::chrono::seconds(61));
  open("host299");
  ASSERT_EQ(refusals.size(), 22u);
  EXPECT_EQ(refusals[20], ": " + std::to_string(3 * 280) +
                              " more times, not listed: too many refusals in a minute");
  EXPECT_EQ(refusals[21], Name("host299") + ": a symbolic link");
}

TEST_F(SharedFolderTest, TheReasonNamesWhatStoodThere) {
  ASSERT_TRUE(Plant("FIFO", "KestrinBase.ctl"));
  ASSERT_TRUE(Plant("link to a file outside", "Holdvane.log"));
  Deadline deadline;
  UniqueFd fd;
  bool existed = false;
  FileOpenOnce(Name("KestrinBase.ctl"), kGenericRead, kFileShareRead | kFileShareWrite,
               kOpenExisting, 0660, fd, existed);
  FileOpenOnce(Name("Holdvane.log"), kGenericRead | kGenericWrite, kFileShareRead, kOpenAlways,
               0660, fd, existed);
  EXPECT_TRUE(LastErrorIsRefusal());
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0], Name("KestrinBase.ctl") + ": a FIFO");
  EXPECT_EQ(refusals[1], Name("Holdvane.log") + ": a symbolic link");
}

TEST_F(SharedFolderTest, ARegularFileIsOpenedBlockingAndOnlyAccessDeniedIsNoRefusal) {
  WriteWholeFile(Name("plain"), "data");
  UniqueFd fd;
  bool existed = false;
  ASSERT_EQ(FileOpenOnce(Name("plain"), kGenericRead | kGenericWrite, kFileShareRead, kOpenExisting,
                         0660, fd, existed),
            0u);
  EXPECT_EQ(::fcntl(fd.Get(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(
      FileOpenOnce(Name("missing"), kGenericRead, kFileShareRead, kOpenExisting, 0660, fd, existed),
      kErrorFileNotFound);
  EXPECT_EQ(
      FileOpenOnce(Name("no/such"), kGenericRead, kFileShareRead, kOpenExisting, 0660, fd, existed),
      kErrorPathNotFound);
  EXPECT_FALSE(LastErrorIsRefusal());
  EXPECT_TRUE(refusals.empty());
}

// A folder on the way that is a link: followed only where nobody else can have put it.
TEST_F(SharedFolderTest, ALinkedFolderIsFollowedOnlyFromAFolderOthersCannotChange) {
  ASSERT_EQ(::mkdir(dir.File("disk").c_str(), 0770), 0);
  WriteWholeFile(dir.File("disk/file"), "on the data disk");
  ASSERT_EQ(::mkdir(dir.File("admin").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.File("sticky").c_str(), 01777), 0);
  ASSERT_EQ(::chmod(dir.File("sticky").c_str(), 01777), 0);
  for (const char* holder : {"admin", "sticky", "shared"}) {
    ASSERT_EQ(::symlink(dir.File("disk").c_str(), dir.File(std::string(holder) + "/Devs").c_str()),
              0);
  }
  struct Case {
    const char* holder;
    uint32_t expected;
  } const cases[] = {
      {"admin", kErrorSuccess},        // only its owner can have made the link
      {"sticky", kErrorSuccess},       // a sticky folder, and the link is its owner's
      {"shared", kErrorAccessDenied},  // any group member may have made it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    const std::string path = dir.File(std::string(c.holder) + "/Devs/file");
    UniqueFd fd;
    bool existed = false;
    EXPECT_EQ(FileOpenOnce(path, kGenericRead, kFileShareRead | kFileShareWrite, kOpenExisting,
                           0660, fd, existed),
              c.expected);
    bool replaced = false;
    ReplaceStage stage{};
    EXPECT_EQ(FileReplaceOnce(path, "x", 1, ReplaceOptions{}, replaced, stage), c.expected);
  }
  EXPECT_EQ(ReadWholeFile(dir.File("disk/file")), "x");  // written twice, never through "shared"
  EXPECT_EQ(refusals.size(), 1u);                        // reported once a minute at most

  // A sticky folder does not vouch for a link that somebody else made in it.
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(dir.File("sticky/Devs").c_str(), 65534, 65534), 0);
    UniqueFd fd;
    bool existed = false;
    EXPECT_EQ(FileOpenOnce(dir.File("sticky/Devs/file"), kGenericRead, kFileShareRead,
                           kOpenExisting, 0660, fd, existed),
              kErrorAccessDenied);
  }
}

// A member of the group may make a folder of their own in a shared folder (mkdir with umask 022
// gives 0755, owned by the member) and put a link in it. Such a folder vouches for nothing: only
// a link in a folder of root or of this program's own user, which nobody else may write, is
// followed, and a followed link's target is walked by the same rule.
TEST_F(SharedFolderTest, ALinkInAMembersOwnFolderIsNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make folders of another user";
  constexpr uid_t kMember = 65534;
  ASSERT_EQ(::mkdir(dir.File("disk").c_str(), 0700), 0);
  const auto folder = [&](const std::string& name, mode_t mode, uid_t owner) {
    ASSERT_EQ(::mkdir(Name(name).c_str(), mode), 0) << name;
    ASSERT_EQ(::chmod(Name(name).c_str(), mode), 0);
    ASSERT_EQ(::chown(Name(name).c_str(), owner, owner), 0);
  };
  const auto link = [&](const std::string& target, const std::string& name, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), Name(name).c_str()), 0) << name;
    ASSERT_EQ(::lchown(Name(name).c_str(), owner, owner), 0);
  };
  folder("member", 0755, kMember);
  link(dir.File("disk"), "member/DISK", kMember);
  folder("member/inner", 0755, kMember);
  link(dir.File("disk"), "member/inner/DISK", kMember);
  folder("root", 0755, 0);
  link(dir.File("disk"), "root/DISK", 0);
  link("../member/DISK", "root/VIA", 0);
  link("LOOP", "root/LOOP", 0);
  folder("sticky", 01777, 0);
  link(dir.File("disk"), "sticky/DISK", kMember);
  link(dir.File("disk"), "member/OTHER", kMember);
  link(Name("member/OTHER"), "root/ABSOLUTE", 0);

  constexpr char kOwned[] = "a symbolic link in a folder that another user owns";
  struct Case {
    const char* folder;
    uint32_t expected;
    const char* refusedName;  // the name reported (in the shared folder), or none
    const char* reason;
  } const cases[] = {
      {"member/DISK", kErrorAccessDenied, "member/DISK", kOwned},
      {"member/inner/DISK", kErrorAccessDenied, "member/inner/DISK", kOwned},
      {"root/DISK", kErrorSuccess, nullptr, nullptr},
      {"root/VIA", kErrorAccessDenied, "root/../member/DISK", kOwned},
      {"root/ABSOLUTE", kErrorAccessDenied, "member/OTHER", kOwned},
      {"root/LOOP", kErrorPathNotFound, nullptr, nullptr},
      {"sticky/DISK", kErrorAccessDenied, "sticky/DISK",
       "a symbolic link in a folder that others may change"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    refusals.clear();
    const std::string path = Name(std::string(c.folder) + "/Smart_Data.nows");
    bool replaced = false;
    ReplaceStage stage{};
    EXPECT_EQ(FileReplaceOnce(path, "x", 1, ReplaceOptions{}, replaced, stage), c.expected);
    UniqueFd at;
    EXPECT_EQ(SharedFolderOpen(Name(c.folder), at), c.expected);
    if (c.refusedName == nullptr) {
      EXPECT_TRUE(refusals.empty());
      continue;
    }
    // Reported once: the same name is reported once a minute at most.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], Name(c.refusedName) + ": " + c.reason);
    EXPECT_EQ(LastRefusalText(), Name(c.refusedName) + ": it is " + c.reason);
  }
  // Only the link of root's folder led to the disk.
  EXPECT_EQ(Entries(dir.File("disk")), std::vector<std::string>{"Smart_Data.nows"});
  EXPECT_EQ(Entries(dir.File("outside")), std::vector<std::string>{"secret"});
}

// Above the first folder that others may write, the folders are where the administrator keeps the
// shared ones: a link there (a configured folder linked to another disk) may stand in a folder of
// any user who alone can change it. The same folder inside a shared folder leads nowhere.
TEST_F(SharedFolderTest, AboveTheSharedFoldersALinkInAnOwnersFolderIsFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make folders of another user";
  // /run is root's and nobody else's to write, unlike the temp folder.
  ScopedEnv tmp("TMPDIR", "/run");
  TempDir top;
  ASSERT_EQ(::mkdir(dir.File("disk").c_str(), 0700), 0);
  for (const std::string& base : {top.Path(), Shared()}) {
    SCOPED_TRACE(base);
    const std::string owners = base + "/owners";
    ASSERT_EQ(::mkdir(owners.c_str(), 0755), 0);
    ASSERT_EQ(::chown(owners.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::symlink(dir.File("disk").c_str(), (owners + "/Project").c_str()), 0);
    UniqueFd at;
    EXPECT_EQ(SharedFolderOpen(owners + "/Project", at),
              base == Shared() ? kErrorAccessDenied : kErrorSuccess);
  }
}

// A user's link above the shared folders, in a folder of their own, is followed only into a
// folder of theirs: a member who configured a folder in their home must not send the engine, which
// runs as root, into another member's home or a folder of root's.
TEST_F(SharedFolderTest, AUsersLinkLeadsOnlyIntoThatUsersOwnFolders) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make folders of another user";
  ScopedEnv tmp("TMPDIR", "/run");
  TempDir top;
  ASSERT_EQ(::chmod(top.Path().c_str(), 0755), 0);
  constexpr uid_t kMember = 65534;
  const std::string home = top.File("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  ASSERT_EQ(::chown(home.c_str(), kMember, kMember), 0);
  const struct {
    const char* target;
    uid_t targetOwner;
    uid_t linkOwner;
    uint32_t expected;
  } cases[] = {
      {"own", kMember, kMember, kErrorSuccess},
      {"others", 4000001, kMember, kErrorAccessDenied},
      {"roots", 0, kMember, kErrorAccessDenied},
      {"roots-by-root", 0, 0, kErrorSuccess},  // an administrator's link
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string target = top.File(c.target);
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::chown(target.c_str(), c.targetOwner, c.targetOwner), 0);
    const std::string link = home + "/" + c.target;
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    UniqueFd at;
    EXPECT_EQ(SharedFolderOpen(link, at), c.expected);
    if (c.expected != kErrorSuccess) {
      EXPECT_EQ(LastRefusalText(), link +
                                       ": it is a symbolic link of another user that leads to a "
                                       "folder that user does not own");
    }
  }
}

// A member puts a terminal's device at a shared name (a second name of a character device, say
// white.list). A process that leads its session and has no terminal takes any terminal it opens
// as its controlling one: every open refuses the name without ever opening it, so the opener
// still has no controlling terminal afterwards. The terminal's own name stands in for the second
// name here (a copy of a terminal's node opens only in its own file system).
TEST_F(SharedFolderTest, ATerminalAtASharedNameIsNeverOpened) {
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(master.Valid());
  ASSERT_EQ(::grantpt(master.Get()), 0);
  ASSERT_EQ(::unlockpt(master.Get()), 0);
  const std::string terminal = ::ptsname(master.Get());
  Deadline deadline;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes: 0 refused and no terminal taken; 1 an open was not refused; 2 the terminal
    // became the controlling one.
    if (::setsid() < 0) ::_exit(3);
    for (const uint32_t access : {kGenericRead, kGenericRead | kGenericWrite}) {
      UniqueFd fd;
      bool existed = false;
      const uint32_t error = FileOpenOnce(terminal, access, kFileShareRead | kFileShareWrite,
                                          kOpenExisting, 0660, fd, existed);
      const int controlling = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (controlling >= 0) ::_exit(2);
      if (error != kErrorAccessDenied || !LastErrorIsRefusal()) ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SharedFolderTest, ARenameOfTheHeldFileStaysInItsFolder) {
  WriteWholeFile(Name("KestrinBase.ctl"), "short");
  UniqueFd fd;
  bool existed = false;
  ASSERT_EQ(FileOpenOnce(Name("KestrinBase.ctl"), kGenericRead | kGenericWrite, kFileShareRead,
                         kOpenExisting, 0660, fd, existed),
            0u);
  ASSERT_TRUE(Plant("link to a file outside", "KestrinBase.ctl.bad"));
  EXPECT_EQ(FileRenameHeld(Name("KestrinBase.ctl"), fd.Get(), "KestrinBase.ctl.bad"), 0u);
  EXPECT_EQ(ReadWholeFile(Name("KestrinBase.ctl.bad")), "short");
  EXPECT_EQ(ReadWholeFile(Outside()), "precious");

  // A name that no longer holds the file is not renamed.
  WriteWholeFile(Name("other"), "other");
  EXPECT_EQ(FileRenameHeld(Name("other"), fd.Get(), "moved"), kErrorSharingViolation);
  EXPECT_TRUE(FileExists(Name("other")));
}

TEST(PathSplitTest, FolderAndLastName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    bool usable;
  } const cases[] = {
      {"/a/b/c", "/a/b", "c", true}, {"/c", "/", "c", true},       {"c", ".", "c", true},
      {"/a//c", "/a", "c", true},    {"/a/b/", "/a/b", "", false}, {"/a/..", "/a", "..", false},
      {"/a/.", "/a", ".", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string folder, name;
    EXPECT_EQ(PathSplit(c.path, folder, name), c.usable);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(name, c.name);
  }
}

}  // namespace
}  // namespace kestrin::platform
