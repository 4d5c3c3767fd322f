#include "common/oui.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/lib_error.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

// The rules in ten lines: an assignment with its base-16 and address lines, a prefix listed
// twice, an empty name, names in UTF-8, lower-case digits, and a last line without CR LF.
const std::string kFixture =
    "00-00-0C   (hex)\t\tCisco Systems, Inc\r\n"
    "00000C     (base 16)\t\tCisco Systems, Inc\r\n"
    "\t\t\t\tNo-AB-CD-EF, San Jose\r\n"
    "08-00-30   (hex)\t\tNETWORK RESEARCH CORPORATION\r\n"
    "08-00-30   (hex)\t\tCERN\r\n"
    "AA-BB-CC   (hex)\t\t\r\n"
    "20-32-33   (hex)\t\tSHENZHEN BILIAN CO.\xEF\xBC\x8CLTD\r\n"  // full-width comma
    "58-B5-68   (hex)\t\tESPA\xC3\x91"
    "A\r\n"  // N with tilde
    "ab-cd-ef   (hex)\t\tlower case\r\n"
    "12-34-56   (hex)\t\tLast Line";

struct Mac {
  uint8_t bytes[6];
};

class OuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open to every user, as the folders of the system's data are.
    ::chmod(dir_.Path().c_str(), 0755);
    WriteWholeFile(dir_.File("oui.txt"), kFixture);
    ::chmod(dir_.File("oui.txt").c_str(), 0644);
  }

  // The vendor OuiLookup gives, or "<untouched>" when it left out as it was.
  std::string Lookup(Mac mac, int* result = nullptr, size_t outBytes = 64) {
    std::vector<char> out(outBytes + 1, '#');
    const int r = OuiLookup(dir_.Path(), mac.bytes, out.data(), outBytes);
    if (result != nullptr) *result = r;
    EXPECT_EQ(out[outBytes], '#') << "wrote past its capacity";
    if (out[0] == '#') return "<untouched>";
    return std::string(out.data(), strnlen(out.data(), outBytes));
  }

  TempDir dir_;
};

TEST_F(OuiTest, FindsTheNameOfAnAssignmentLine) {
  const struct {
    const char* name;
    Mac mac;
    std::string vendor;
  } cases[] = {
      {"name without the tabs before it",
       {{0x00, 0x00, 0x0C, 0x12, 0x34, 0x56}},
       "Cisco Systems, Inc"},
      {"the first of two lines wins",
       {{0x08, 0x00, 0x30, 0, 0, 0}},
       "NETWORK RESEARCH CORPORATION"},
      {"an empty name stays empty", {{0xAA, 0xBB, 0xCC, 0, 0, 0}}, ""},
      {"UTF-8 becomes code page 932",
       {{0x20, 0x32, 0x33, 0, 0, 0}},
       "SHENZHEN BILIAN CO.\x81\x43LTD"},
      {"what code page 932 lacks becomes ?", {{0x58, 0xB5, 0x68, 0, 0, 0}}, "ESPA?A"},
      {"last line without CR LF", {{0x12, 0x34, 0x56, 0, 0, 0}}, "Last Line"},
      {"lower-case digits are no assignment", {{0xAB, 0xCD, 0xEF, 0, 0, 0}}, "<untouched>"},
      {"missing prefix", {{0x00, 0x00, 0x0D, 0, 0, 0}}, "<untouched>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int result = -1;
    EXPECT_EQ(Lookup(c.mac, &result), c.vendor);
    EXPECT_EQ(result, kOuiDone);
  }
}

TEST_F(OuiTest, CutsToTheCallersCapacity) {
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}, nullptr, 6), "Cisco");
  // The full-width comma starts at byte 19: a 20-byte buffer holds 19 bytes and stops before it.
  EXPECT_EQ(Lookup({{0x20, 0x32, 0x33}}, nullptr, 21), "SHENZHEN BILIAN CO.");
  EXPECT_EQ(Lookup({{0x20, 0x32, 0x33}}, nullptr, 22), "SHENZHEN BILIAN CO.\x81\x43");
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}, nullptr, 1), "");

  char out[4];
  const uint8_t mac[6] = {0x00, 0x00, 0x0C};
  EXPECT_EQ(OuiLookup(dir_.Path(), nullptr, out, sizeof out), kLibNullArgument);
  EXPECT_EQ(OuiLookup(dir_.Path(), mac, nullptr, sizeof out), kLibNullArgument);
  EXPECT_EQ(OuiLookup(dir_.Path(), mac, out, 0), kLibNullArgument);
}

TEST_F(OuiTest, FileProblems) {
  int result = -1;
  TempDir empty;
  char out[16] = "unchanged";
  const uint8_t mac[6] = {0x00, 0x00, 0x0C};
  EXPECT_EQ(OuiLookup(empty.Path(), mac, out, sizeof out), kOuiCannotOpen);
  EXPECT_EQ(OuiLookup(std::u16string(u"/nonexistent/\u30C6"), mac, out, sizeof out),
            kOuiCannotOpen);
  EXPECT_STREQ(out, "unchanged");

  WriteWholeFile(dir_.File("oui.txt"), "00-00-0C");  // 8 bytes
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}, &result), "<untouched>");
  EXPECT_EQ(result, kOuiTooSmall);
  WriteWholeFile(dir_.File("oui.txt"), "");
  Lookup({{0x00, 0x00, 0x0C}}, &result);
  EXPECT_EQ(result, kOuiTooSmall);
  WriteWholeFile(dir_.File("oui.txt"), "00-00-0C (hex)x");  // 15 bytes: enough to be read
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}, &result), "x");
  EXPECT_EQ(result, kOuiDone);

  ASSERT_EQ(std::remove(dir_.File("oui.txt").c_str()), 0);
  ASSERT_EQ(::mkdir(dir_.File("oui.txt").c_str(), 0700), 0);
  Lookup({{0x00, 0x00, 0x0C}}, &result);
  EXPECT_EQ(result, kOuiCannotRead);
}

// The list is a link in a folder the whole group may change: what it leads to is read only when
// every user may read it anyway (the file, and every folder on its way from the root), and a FIFO
// does not hold the lookup up.
TEST_F(OuiTest, OnlyAListEveryUserMayReadIsRead) {
  int result = -1;
  const std::string privateFile = dir_.File("private");
  WriteWholeFile(privateFile, "00-00-0C   (hex)\t\tsecret text\r\n");
  ASSERT_EQ(::chmod(privateFile.c_str(), 0600), 0);
  ASSERT_EQ(std::remove(dir_.File("oui.txt").c_str()), 0);
  ASSERT_EQ(::symlink(privateFile.c_str(), dir_.File("oui.txt").c_str()), 0);
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}, &result), "<untouched>");
  EXPECT_EQ(result, kOuiCannotRead);

  ASSERT_EQ(::chmod(privateFile.c_str(), 0644), 0);
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}, &result), "secret text");

  // A file that others may read, in a folder (two levels up) that only its owner may enter: the
  // root engine could follow the link there, no other user could.
  const std::string closed = dir_.File("closed");
  ASSERT_EQ(::mkdir(closed.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((closed + "/inner").c_str(), 0755), 0);
  const std::string behind = closed + "/inner/list";
  WriteWholeFile(behind, "00-00-0C   (hex)\t\tbehind a closed folder\r\n");
  ASSERT_EQ(::chmod(behind.c_str(), 0644), 0);
  ASSERT_EQ(std::remove(dir_.File("oui.txt").c_str()), 0);
  ASSERT_EQ(::symlink(behind.c_str(), dir_.File("oui.txt").c_str()), 0);
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}, &result), "<untouched>");
  EXPECT_EQ(result, kOuiCannotRead);
  // Others may pass it (without listing it): every user could read the file.
  ASSERT_EQ(::chmod(closed.c_str(), 0711), 0);
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}, &result), "behind a closed folder");

  ASSERT_EQ(std::remove(dir_.File("oui.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir_.File("oui.txt").c_str(), 0666), 0);
  ::alarm(20);
  Lookup({{0x00, 0x00, 0x0C}}, &result);
  ::alarm(0);
  EXPECT_NE(result, kOuiDone);
}

// An access control list as the kernel takes it (system.posix_acl_access): the owner, one named
// user, the owning group, the mask and the others, with their permission bits.
std::string AccessAcl(unsigned owner, uid_t user, unsigned userBits, unsigned group,
                      unsigned others) {
  std::string acl = {2, 0, 0, 0};
  const auto add = [&acl](uint16_t tag, unsigned bits, uint32_t id) {
    const unsigned char entry[8] = {
        static_cast<unsigned char>(tag),      0,
        static_cast<unsigned char>(bits),     0,
        static_cast<unsigned char>(id),       static_cast<unsigned char>(id >> 8),
        static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    acl.append(reinterpret_cast<const char*>(entry), sizeof entry);
  };
  add(0x01, owner, 0xFFFFFFFF);
  add(0x02, userBits, user);
  add(0x04, group, 0xFFFFFFFF);
  add(0x10, group | userBits, 0xFFFFFFFF);
  add(0x20, others, 0xFFFFFFFF);
  return acl;
}

// The root engine may read what a member may not, and a member's link would carry the text into
// every device's name: group bits narrower than the others' shut the group's members out, and an
// access control list may shut out one user. Only what every user may read is read.
TEST_F(OuiTest, GroupBitsAndAccessListsCount) {
  const std::string folder = dir_.File("data");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string list = folder + "/list";
  WriteWholeFile(list, "00-00-0C   (hex)\t\tsomebody else's text\r\n");
  ASSERT_EQ(std::remove(dir_.File("oui.txt").c_str()), 0);
  ASSERT_EQ(::symlink(list.c_str(), dir_.File("oui.txt").c_str()), 0);
  const struct {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    std::string folderAcl;  // none when empty
    std::string fileAcl;
    bool read;
  } cases[] = {
      {"open to all", 0755, 0644, "", "", true},
      {"a file its group's members may not read", 0755, 0604, "", "", false},
      {"a folder its group's members may not pass", 0705, 0644, "", "", false},
      {"a folder whose list shuts one user out", 0755, 0644, AccessAcl(7, 65534, 0, 5, 5), "",
       false},
      {"a file whose list shuts one user out", 0755, 0644, "", AccessAcl(6, 65534, 0, 4, 4), false},
      {"a list that grants everybody", 0755, 0644, AccessAcl(7, 65534, 5, 5, 5),
       AccessAcl(6, 65534, 4, 4, 4), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    ASSERT_EQ(::chmod(list.c_str(), c.fileMode), 0);
    ::removexattr(folder.c_str(), "system.posix_acl_access");
    ::removexattr(list.c_str(), "system.posix_acl_access");
    for (const auto& [path, acl] : {std::pair{folder, c.folderAcl}, std::pair{list, c.fileAcl}}) {
      if (acl.empty()) continue;
      if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
      }
    }
    // A new version of the list (a changed time) is read again, not answered from the index.
    ::utimensat(AT_FDCWD, list.c_str(), nullptr, 0);
    int result = -1;
    EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}, &result),
              c.read ? "somebody else's text" : "<untouched>");
    EXPECT_EQ(result, c.read ? kOuiDone : kOuiCannotRead);
  }
}

// Tells whether anybody opened a FIFO for reading: a writer's open blocks until a reader opens it.
// The O_PATH open that a lookup makes is no such open; reading the FIFO would be.
class FifoReaderWatch {
 public:
  explicit FifoReaderWatch(std::string fifo) : fifo_(std::move(fifo)) {
    EXPECT_EQ(::mkfifo(fifo_.c_str(), 0666), 0);
    watcher_ = std::thread([this] {
      const int fd = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
      if (!stopping_.load()) opened_.store(true);
      if (fd >= 0) ::close(fd);
    });
  }
  ~FifoReaderWatch() { Stop(); }
  // Ends the watch (by opening the FIFO for reading itself) and says whether somebody else did.
  bool Stop() {
    if (watcher_.joinable()) {
      stopping_.store(true);
      const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      watcher_.join();
      if (fd >= 0) ::close(fd);
    }
    return opened_.load();
  }

 private:
  std::string fifo_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> opened_{false};
  std::thread watcher_;
};

// Whatever a member puts at the list's name, only a regular file every user may read, of a list's
// size, is read; a FIFO or a device there is reached without being opened.
TEST_F(OuiTest, NothingButARegularFileIsOpened) {
  const std::string list = dir_.File("oui.txt");
  const std::string fifo = dir_.File("fifo");
  FifoReaderWatch watch(fifo);
  // A character device of our own where the rights allow making one (the null device), else a
  // link to the system's.
  const std::string device = dir_.File("null");
  const bool ownDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const std::string huge = dir_.File("huge");
  WriteWholeFile(huge, kFixture);
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kOuiListMaxBytes) + 1), 0);
  ASSERT_EQ(::chmod(huge.c_str(), 0644), 0);

  const struct {
    const char* name;
    std::function<void()> place;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(list.c_str(), 0666), 0); }},
      {"a link to a FIFO", [&] { ASSERT_EQ(::symlink(fifo.c_str(), list.c_str()), 0); }},
      {"a character device",
       [&] {
         if (ownDevice) {
           ASSERT_EQ(::link(device.c_str(), list.c_str()), 0);
         } else {
           ASSERT_EQ(::symlink("/dev/null", list.c_str()), 0);
         }
       }},
      {"a link to a character device", [&] { ASSERT_EQ(::symlink("/dev/null", list.c_str()), 0); }},
      {"a link to a file larger than a list",
       [&] { ASSERT_EQ(::symlink(huge.c_str(), list.c_str()), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::remove(list.c_str()), 0);
    c.place();
    int result = -1;
    ::alarm(20);  // a FIFO opened for reading would not hold the lookup, a blocking one would
    EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}, &result), "<untouched>");
    ::alarm(0);
    EXPECT_EQ(result, kOuiCannotRead);
  }
  EXPECT_FALSE(watch.Stop()) << "the FIFO was opened";
}

// A member swaps the link between two lists and a FIFO while searches look vendors up: every
// lookup reads one of the lists or refuses, and the FIFO is never opened.
TEST_F(OuiTest, LinkSwappedDuringLookupsNeverOpensTheFifo) {
  const std::string list = dir_.File("oui.txt");
  const std::string listA = dir_.File("a.txt");
  const std::string listB = dir_.File("b.txt");
  WriteWholeFile(listA, "00-00-0C   (hex)\t\tMaker A\r\n");
  WriteWholeFile(listB, "00-00-0C   (hex)\t\tMaker B, longer\r\n");
  ASSERT_EQ(::chmod(listA.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(listB.c_str(), 0644), 0);
  const std::string fifo = dir_.File("fifo");
  FifoReaderWatch watch(fifo);
  ASSERT_EQ(std::remove(list.c_str()), 0);

  std::atomic<bool> done{false};
  std::atomic<int> swaps{0};
  std::atomic<bool> swapperEnded{false};
  std::thread swapper([&] {
    const std::string* targets[] = {&listA, &fifo, &listB, &fifo};
    const std::string next = dir_.File("next");
    for (size_t i = 0; !done.load(); ++i) {
      ::unlink(next.c_str());
      if (::symlink(targets[i % 4]->c_str(), next.c_str()) != 0) break;
      if (::rename(next.c_str(), list.c_str()) != 0) break;
      swaps.fetch_add(1);
    }
    swapperEnded.store(true);
  });
  int unexpected = 0;
  int read = 0;
  for (int i = 0; i < 20000 || (swaps.load() < 2000 && !swapperEnded.load()); ++i) {
    int result = -1;
    const std::string vendor = Lookup({{0x00, 0x00, 0x0C}}, &result);
    if (result == kOuiDone && (vendor == "Maker A" || vendor == "Maker B, longer")) {
      ++read;
    } else if (result != kOuiCannotRead && result != kOuiCannotOpen) {
      ++unexpected;
    }
  }
  done.store(true);
  swapper.join();
  EXPECT_GE(swaps.load(), 2000);
  EXPECT_EQ(unexpected, 0);
  EXPECT_GT(read, 0);
  EXPECT_FALSE(watch.Stop()) << "the FIFO was opened";
}

TEST_F(OuiTest, AChangedListIsIndexedAnew) {
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}), "Cisco Systems, Inc");

  // Same size, new contents, new modification time.
  std::string changed = kFixture;
  changed.replace(changed.find("Cisco Systems, Inc"), 18, "Other Vendor Corp.");
  WriteWholeFile(dir_.File("oui.txt"), changed);
  const timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir_.File("oui.txt").c_str(), later, 0), 0);
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}), "Other Vendor Corp.");

  // Replaced by another file with the very same size and time: a new file, a new index.
  WriteWholeFile(dir_.File("new.txt"), kFixture);
  ASSERT_EQ(::utimensat(AT_FDCWD, dir_.File("new.txt").c_str(), later, 0), 0);
  ASSERT_EQ(std::rename(dir_.File("new.txt").c_str(), dir_.File("oui.txt").c_str()), 0);
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}), "Cisco Systems, Inc");

  // Another folder's list.
  TempDir other;
  WriteWholeFile(other.File("oui.txt"), "00-00-0C   (hex)\t\tElsewhere\r\n");
  char out[32] = {};
  const uint8_t mac[6] = {0x00, 0x00, 0x0C};
  ASSERT_EQ(OuiLookup(other.Path(), mac, out, sizeof out), kOuiDone);
  EXPECT_STREQ(out, "Elsewhere");
  EXPECT_EQ(Lookup({{0x00, 0x00, 0x0C}}), "Cisco Systems, Inc");
}

// A search loads the list once and looks up every MAC in what it loaded: the same names as
// OuiLookup gives, also after the file was replaced by a FIFO meanwhile, which no lookup opens;
// the next load sees the change.
TEST_F(OuiTest, ALoadedListAnswersEveryLookupOfASearch) {
  OuiList list;
  ASSERT_EQ(OuiListLoad(dir_.Path(), list), kOuiDone);
  const Mac macs[] = {{{0x00, 0x00, 0x0C}},
                      {{0x08, 0x00, 0x30}},
                      {{0x58, 0xB5, 0x68}},
                      {{0x12, 0x34, 0x56}},
                      {{0xAB, 0xCD, 0xEF}}};
  std::vector<std::string> expected;
  for (const Mac& mac : macs) expected.push_back(Lookup(mac));
  ASSERT_EQ(expected[0], "Cisco Systems, Inc");

  ASSERT_EQ(::unlink(dir_.File("oui.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir_.File("oui.txt").c_str(), 0666), 0);
  for (size_t i = 0; i < std::size(macs); ++i) {
    SCOPED_TRACE(i);
    char out[65];
    std::memset(out, '#', sizeof out);
    OuiListFind(list, macs[i].bytes, out, 64);
    EXPECT_EQ(out[64], '#') << "wrote past its capacity";
    EXPECT_EQ(out[0] == '#' ? "<untouched>" : std::string(out, strnlen(out, 64)), expected[i]);
  }
  char cut[5] = "####";
  OuiListFind(list, macs[0].bytes, cut, sizeof cut);
  EXPECT_STREQ(cut, "Cisc");

  EXPECT_EQ(OuiListLoad(dir_.Path(), list), kOuiCannotRead);
  char untouched[8] = "kept";
  OuiListFind(list, macs[0].bytes, untouched, sizeof untouched);
  EXPECT_STREQ(untouched, "kept") << "a list that failed to load holds nothing";
}

TEST_F(OuiTest, ManyThreadsLookUpAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        char out[64] = {};
        const uint8_t mac[6] = {0x08, 0x00, 0x30};
        if (OuiLookup(dir_.Path(), mac, out, sizeof out) != kOuiDone ||
            std::strcmp(out, "NETWORK RESEARCH CORPORATION") != 0) {
          ++wrong[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST(OuiSearchTextTest, Rules) {
  char out[kOuiNameBytes];
  const std::string text = kFixture;
  const char* found = OuiSearchText("00-00-0C", text.data(), text.size(), out);
  ASSERT_EQ(found, out);
  EXPECT_STREQ(out, "Cisco Systems, Inc");
  EXPECT_STREQ(OuiSearchText("08-00-30", text.data(), text.size(), out),
               "NETWORK RESEARCH CORPORATION");

  // A key inside some other text takes no name from a later line.
  ASSERT_NE(OuiSearchText("AB-CD-EF", text.data(), text.size(), out), nullptr);
  EXPECT_STREQ(out, "");
  // An empty name does not run on into the next line.
  EXPECT_STREQ(OuiSearchText("AA-BB-CC", text.data(), text.size(), out), "");

  std::memcpy(out, "keep", 5);
  EXPECT_EQ(OuiSearchText("00-00-0D", text.data(), text.size(), out), nullptr);
  EXPECT_EQ(OuiSearchText(nullptr, text.data(), text.size(), out), nullptr);
  EXPECT_EQ(OuiSearchText("", text.data(), text.size(), out), nullptr);
  EXPECT_EQ(OuiSearchText("00-00-0C", nullptr, 10, out), nullptr);
  EXPECT_EQ(OuiSearchText("00-00-0C", text.data(), 0, out), nullptr);
  EXPECT_EQ(OuiSearchText("00-00-0C", "00-00-0", 7, out), nullptr);  // key longer than text
  EXPECT_STREQ(out, "keep");

  // Bytes above 0x7F in the key and the text; a name is cut at 511 bytes.
  const std::string high = "\xFF\xFE key (hex) " + std::string(600, 'n') + "\n";
  ASSERT_NE(OuiSearchText("\xFF\xFE", high.data(), high.size(), out), nullptr);
  EXPECT_EQ(std::strlen(out), kOuiNameBytes - 1);
  // The match may end at the very end of the text.
  EXPECT_STREQ(OuiSearchText("xyz", "abcxyz", 6, out), "");
}

// The installed list of the system: the one the installation copies into InstallLocation.
class RealOuiListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = ReadWholeFile(kSystemOuiListPath);
    ASSERT_GT(list_.size(), 1'000'000u)
        << kSystemOuiListPath << " is missing: scripts/setup installs ieee-data";
    WriteWholeFile(dir_.File("oui.txt"), list_);
  }
  std::string list_;
  TempDir dir_;
};

TEST_F(RealOuiListTest, KnownAndMissingPrefixes) {
  char out[128] = "untouched";
  const uint8_t cisco[6] = {0x00, 0x00, 0x0C, 0x07, 0xAC, 0x01};
  ASSERT_EQ(OuiLookup(dir_.Path(), cisco, out, sizeof out), kOuiDone);
  EXPECT_STREQ(out, "Cisco Systems, Inc");

  std::strcpy(out, "untouched");
  const uint8_t missing[6] = {0x02, 0x00, 0x00, 0, 0, 1};  // a locally administered address
  ASSERT_EQ(OuiLookup(dir_.Path(), missing, out, sizeof out), kOuiDone);
  EXPECT_STREQ(out, "untouched");

  WriteWholeFile(dir_.File("oui.txt"), list_.substr(0, 8));
  EXPECT_EQ(OuiLookup(dir_.Path(), cisco, out, sizeof out), kOuiTooSmall);
}

// The index answers as a scan of the whole list would, for a sample of its assignments.
TEST_F(RealOuiListTest, IndexAgreesWithAFullScan) {
  std::vector<std::string> keys;
  for (size_t at = 0; (at = list_.find("(hex)", at)) != std::string::npos; at += 5) {
    const size_t lineStart = list_.rfind('\n', at) + 1;
    keys.push_back(list_.substr(lineStart, 8));
  }
  ASSERT_GT(keys.size(), 30'000u);
  size_t compared = 0;
  for (size_t i = 0; i < keys.size(); i += 97, ++compared) {
    SCOPED_TRACE(keys[i]);
    char scanned[kOuiNameBytes];
    ASSERT_NE(OuiSearchText(keys[i].c_str(), list_.data(), list_.size(), scanned), nullptr);
    unsigned octets[3];
    ASSERT_EQ(std::sscanf(keys[i].c_str(), "%2X-%2X-%2X", &octets[0], &octets[1], &octets[2]), 3);
    const uint8_t mac[6] = {static_cast<uint8_t>(octets[0]), static_cast<uint8_t>(octets[1]),
                            static_cast<uint8_t>(octets[2])};
    char indexed[kOuiNameBytes] = {};
    ASSERT_EQ(OuiLookup(dir_.Path(), mac, indexed, sizeof indexed), kOuiDone);
    EXPECT_EQ(std::string(indexed), platform::Utf8ToCp932(scanned));
  }
  EXPECT_GT(compared, 300u);
}

}  // namespace
}  // namespace kestrin
