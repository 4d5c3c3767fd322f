// Storing client disk reports: the host's and the drives' files byte by byte, the drive names that
// try to leave their folder, and links, FIFOs and hard links that group members put in the way.
#include "tests/engine/report/client_report_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/report/client_history_cut.h"
#include "engine/report/client_report_datagram.h"
#include "engine/report/client_report_files.h"
#include "engine/report/client_report_thread.h"
#include "engine/report/smart_folder_bound.h"
#include "tests/engine/report/client_report_builder.h"
#include "tests/engine/report/client_report_fixture.h"

namespace kestrin {
namespace {

using testing::BoundaryLine;
using testing::ClientDatagram;
using testing::ClientReportTest;
using testing::DriveSection;
using testing::DrivesReport;
using testing::HostParts;
using testing::kDate;
using testing::kLaterDate;
using testing::kTestSender;
using testing::kUsage;
using testing::ReadWholeFile;
using testing::Received;
using testing::SmartBlock;
using testing::StatusLine;
using testing::Store;
using testing::StoredDevicesAre;
using testing::WriteWholeFile;

// A drive with two attributes and a temperature below zero, using both drive letters' usage.
std::string FirstDriveBlock() {
  return SmartBlock(1, 0, -5,
                    {{0x05, 100, 100, 36, {0x01, 0x00, 0x00, 0x00}},
                     {0xC2, 40, 55, 0, {0x28, 0x00, 0x0F, 0x00}}});
}

TEST_F(ClientReportTest, ADriveSectionIsStoredInTheDrivesFolder) {
  const std::string block = FirstDriveBlock();
  const std::string status = StatusLine(kDate, "GOOD");
  const auto datagram = ClientDatagram(
      HostParts(DriveSection(kUsage, "PC-01[--]taro", status, block), "ST1000 Z1D5/////"));
  ASSERT_EQ(Store(datagram), kClientReportStored);

  EXPECT_EQ(ReadWholeFile(Host("Smart_Post.time")), "2024/06/01 12:34:56\r\n");
  EXPECT_EQ(ReadWholeFile(Host("Smart_Post.info")),
            "F0\r\nF1\r\nF3\r\nF2\r\nF5\r\nF8\r\nF6\r\nF9\r\nF10\r\nPC-01\r\ntaro\r\nH0\r\nG0\r\n"
            "G1\r\nG2\r\nF7\r\nH1:x\r\nF11\r\nF12\r\nF13\r\nF14\r\nF15\r\n1,2,3\r\n");
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hddl.info")), "ST1000 Z1D5 - GOOD\r\n");
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hist.list")), status + "\r\n");
  EXPECT_EQ(ReadWholeFile(Host("Smart_Prin.list")), "PRN");
  EXPECT_EQ(ReadWholeFile(Host("Smart_Etc1.info")), "ETC");

  const auto drive = [&](const std::string& name) { return Host("ST1000 Z1D5/" + name); };
  EXPECT_EQ(ReadWholeFile(drive("Attribute05.txt")), "2024/05/06 07:08:09,100,100,36,00000001\r\n");
  EXPECT_EQ(ReadWholeFile(drive("AttributeC2.txt")), "2024/05/06 07:08:09,40,55,0,000F0028\r\n");
  EXPECT_EQ(ReadWholeFile(drive("Temperature.txt")), "2024/05/06 07:08:09,55,50,0,FB\r\n");
  const std::string dataRecord = std::string(kDate) + " " + block;
  EXPECT_EQ(ReadWholeFile(drive("Smart_Data.hist")), dataRecord);
  EXPECT_EQ(ReadWholeFile(drive("Smart_Data.lows")), dataRecord);
  EXPECT_EQ(ReadWholeFile(drive("Smart_Data.nows")), status + "\r\n");

  // The usage record: the date and a zero, then 15 entries of 44 bytes.
  std::string usage = std::string(kDate) + std::string(1, '\0');
  usage += "C" + std::string(19, '\0') + std::string("\x4E\x61\xBC\0\0\0\0\0", 8) +
           std::string("\x80\x84\x1E\0\0\0\0\0", 8) + std::string("\x3F\x42\x0F\0\0\0\0\0", 8);
  usage += "D" + std::string(19, '\0') + std::string("\x40\x42\x0F\0\0\0\0\0", 8) +
           std::string(8, '\0') + std::string("\x05\0\0\0\0\0\0\0", 8);
  usage += std::string(13 * 44, '\0');
  ASSERT_EQ(usage.size(), 680u);
  EXPECT_EQ(ReadWholeFile(drive("Smart_drive.nows")), usage);
  EXPECT_EQ(ReadWholeFile(drive("Smart_drive.hist")), usage);
  EXPECT_EQ(ReadWholeFile(drive("Smart_drive.char")), "C:12,2,0;D:1,0,0;\r\n");
}

TEST_F(ClientReportTest, ALaterReportAppendsToTheHistoriesAndReplacesTheLatest) {
  const std::string first = StatusLine(kDate, "GOOD");
  ASSERT_EQ(Store(ClientDatagram(HostParts(
                DriveSection(kUsage, "PC-01[--]taro", first, FirstDriveBlock()), "DISK/////"))),
            0);
  const std::string block = SmartBlock(1, 0, 41, {{0x05, 99, 99, 36, {0x02, 0, 0, 0}}});
  const std::string second = StatusLine(kLaterDate, "CAUTION");
  ASSERT_EQ(Store(ClientDatagram(
                HostParts(DriveSection("E:\\1,2,3", "PC-01[--]taro", second, block), "DISK/////"))),
            0);

  const auto drive = [&](const std::string& name) { return Host("DISK/" + name); };
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hist.list")), first + "\r\n" + second + "\r\n");
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hddl.info")), "DISK - CAUTION\r\n");
  EXPECT_EQ(ReadWholeFile(drive("Attribute05.txt")),
            "2024/05/06 07:08:09,100,100,36,00000001\r\n"
            "2024/05/07 10:11:12,99,99,36,00000002\r\n");
  EXPECT_EQ(ReadWholeFile(drive("Temperature.txt")),
            "2024/05/06 07:08:09,55,50,0,FB\r\n2024/05/07 10:11:12,55,50,0,29\r\n");
  EXPECT_EQ(ReadWholeFile(drive("Smart_Data.hist")),
            std::string(kDate) + " " + FirstDriveBlock() + kLaterDate + " " + block);
  EXPECT_EQ(ReadWholeFile(drive("Smart_Data.lows")), std::string(kLaterDate) + " " + block);
  EXPECT_EQ(ReadWholeFile(drive("Smart_Data.nows")), second + "\r\n");
  EXPECT_EQ(ReadWholeFile(drive("Smart_drive.hist")).size(), 2 * 680u);
  EXPECT_EQ(ReadWholeFile(drive("Smart_drive.char")), "E:0,0,0;\r\n");
}

// Which sections become drives: by number with the names, at most ten, none too near the end of
// part 1, none without its four lines, and none without a name.
TEST_F(ClientReportTest, SectionsPairWithNamesByNumber) {
  const std::string block = SmartBlock(1, 0, -300, {});
  const auto section = [&](const char* state) {
    return DriveSection("C:\\1,2,3", "PC-01[--]taro", StatusLine(kDate, state), block);
  };
  // Section 2 lacks its line ends; section 3 is whole; section 4 has no name.
  std::string partOne = section("S1") + BoundaryLine() + std::string(1500, 'x') + "\r\n" +
                        BoundaryLine() + section("S3") + BoundaryLine() + section("S4");
  ASSERT_EQ(Store(ClientDatagram(HostParts(partOne, "ONE/////TWO/////THREE/////"))), 0);
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hddl.info")), "ONE - S1\r\nTWOTHREE - S3\r\n");
  EXPECT_TRUE(IsFolder(Host("ONE")));
  EXPECT_FALSE(IsFolder(Host("TWO")));
  EXPECT_TRUE(IsFolder(Host("THREE")));
  // No temperature: -300 means none.
  EXPECT_FALSE(testing::FileExists(Host("ONE/Temperature.txt")));
}

TEST_F(ClientReportTest, AtMostTenSectionsAndNoneNearTheEndOfPartOne) {
  const std::string block = SmartBlock(1, 0, 20, {});
  std::string partOne;
  std::string names;
  for (int i = 0; i < 11; ++i) {
    if (i > 0) partOne += BoundaryLine();
    partOne += DriveSection("C:\\1,2,3", "PC[--]u", StatusLine(kDate, "OK"), block);
    names += "D" + std::to_string(i) + "/////";
  }
  ASSERT_EQ(Store(ClientDatagram(HostParts(partOne, names))), 0);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(IsFolder(Host("D" + std::to_string(i)))) << i;
  EXPECT_FALSE(IsFolder(Host("D10")));

  // A second section that starts 999 bytes before the end of part 1 is dropped.
  const std::string whole = DriveSection("C:\\1,2,3", "PC[--]u", StatusLine(kDate, "OK"), block);
  const std::string nearEnd = whole + BoundaryLine() + std::string(999, 'y');
  ASSERT_EQ(Store(ClientDatagram(HostParts(nearEnd, "N1/////N2/////"), "00-1C-14-AB-CD-F0")), 0);
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hddl.info", "00-1C-14-AB-CD-F0")), "N1 - OK\r\nN2");
}

// Drive names come from the network: none of them may reach outside its host's folder.
TEST_F(ClientReportTest, DriveNamesNeverLeaveTheHostFolder) {
  const std::string block = SmartBlock(1, 0, 20, {{0x09, 1, 1, 1, {0, 0, 0, 0}}});
  const std::vector<std::string> names = {
      "../../x", "a\\b", "..", ".", "\x83\x5C", "", "\x01../\x7F..\t/etc"};
  std::string partOne;
  std::string partFive;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) partOne += BoundaryLine();
    partOne += DriveSection("C:\\1,2,3", "PC[--]u", StatusLine(kDate, "OK"), block);
    partFive += names[i] + "/////";
  }
  ASSERT_EQ(Store(ClientDatagram(HostParts(partOne, partFive))), 0);

  const std::string host = "Project/Smart/00-1C-14-AB-CD-EF/";
  std::set<std::string> folders;
  for (const std::string& path : AllPaths()) {
    ASSERT_TRUE(path == "Project" || path.starts_with("Project/Smart")) << path;
    if (path.starts_with(host) && IsFolder(dir.File(path)))
      folders.insert(path.substr(host.size()));
  }
  // "ソ" is a pair whose second byte is a '\': it stays whole.
  EXPECT_EQ(folders, (std::set<std::string>{"....x", "ab", "\u30BD", "....etc"}));
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hddl.info")),
            "....x - OK\r\nab - OK\r\n...\x83\x5C - OK\r\n....etc - OK\r\n");
  EXPECT_FALSE(testing::FileExists(dir.File("x")));
  EXPECT_FALSE(testing::FileExists(dir.File("Project/x")));
}

TEST_F(ClientReportTest, ARefusedDatagramLeavesNoFolder) {
  std::string partOne = "C:\\1,2,3\r\nPC[--]u\r\n" + std::string(63, 'z');  // 63 after line 2
  auto datagram = ClientDatagram(HostParts(partOne, "DISK/////"));
  EXPECT_EQ(Store(datagram), kClientReportPartOneShort);
  datagram = ClientDatagram(HostParts("C:\\1\r\nPC[--]u\r\n" + std::string(600, 'z'), "DISK/////"),
                            "00:1C:14:AB:CD:EF");
  EXPECT_EQ(Store(datagram), kClientReportMacMalformed);
  EXPECT_EQ(AllPaths(), (std::set<std::string>{"Project", "Project/Smart"}));
}

// ---------------------------------------------------------------------------------------------
// Links, FIFOs and hard links that a member of the group puts where the reports are written.

class ClientReportLinkTest : public ClientReportTest {
 protected:
  void SetUp() override {
    ClientReportTest::SetUp();
    ASSERT_EQ(::mkdir(dir.File("outside").c_str(), 0700), 0);
    WriteWholeFile(dir.File("outside/victim"), "victim");
  }

  std::vector<uint8_t> Report(const char* mac = testing::kClientMac) const {
    const std::string block = SmartBlock(1, 0, 30, {{0x05, 1, 1, 1, {0, 0, 0, 0}}});
    std::string partOne = DriveSection("C:\\1,2,3", "PC[--]u", StatusLine(kDate, "OK"), block) +
                          BoundaryLine() +
                          DriveSection("C:\\1,2,3", "PC[--]u", StatusLine(kDate, "OK"), block);
    return ClientDatagram(HostParts(partOne, "DISK/////SECOND/////"), mac);
  }

  // The outside folder holds only its victim, unchanged.
  void ExpectOutsideUntouched() const {
    EXPECT_EQ(PathsUnder(dir.File("outside"), ""), (std::set<std::string>{"victim"}));
    EXPECT_EQ(ReadWholeFile(dir.File("outside/victim")), "victim");
  }
};

TEST_F(ClientReportLinkTest, LinksAndFifosAtFileNamesAreNeverFollowed) {
  ASSERT_EQ(Store(Report()), 0);
  const std::string victim = dir.File("outside/victim");
  for (const char* name : {"Smart_Hist.list", "Smart_Post.info", "Smart_Hddl.info"}) {
    ASSERT_EQ(::unlink(Host(name).c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), Host(name).c_str()), 0);
  }
  for (const char* name : {"DISK/Temperature.txt", "DISK/Smart_Data.lows"}) {
    ASSERT_EQ(::unlink(Host(name).c_str()), 0);
    ASSERT_EQ(::mkfifo(Host(name).c_str(), 0660), 0);
  }
  for (const char* name : {"DISK/Smart_Data.hist", "DISK/Attribute05.txt"}) {
    ASSERT_EQ(::unlink(Host(name).c_str()), 0);
    ASSERT_EQ(::link(victim.c_str(), Host(name).c_str()), 0);
  }

  // The report goes through (nothing blocks on a FIFO), and nothing outside changes.
  ASSERT_EQ(Store(Report()), 0);
  EXPECT_EQ(ReadWholeFile(victim), "victim");
  struct stat st {};
  ASSERT_EQ(::lstat(Host("DISK/Temperature.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ExpectOutsideUntouched();
}

TEST_F(ClientReportLinkTest, LinkedFoldersAreNeverEntered) {
  const std::string outside = dir.File("outside");
  // The host folder of a second client, and a drive folder of the first, are links.
  ASSERT_EQ(::symlink(outside.c_str(), Smart("00-1C-14-AB-CD-F0").c_str()), 0);
  ASSERT_EQ(Store(Report()), 0);
  ASSERT_EQ(::rename(Host("SECOND").c_str(), dir.File("second-was-here").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), Host("SECOND").c_str()), 0);

  EXPECT_EQ(Store(Report("00-1C-14-AB-CD-F0")), 0);
  EXPECT_EQ(Store(Report()), 0);
  ExpectOutsideUntouched();
  EXPECT_TRUE(testing::FileExists(Host("DISK/Smart_Data.nows")));
}

// Cutting a client's history to make room goes through no link that a member put in the client's
// folder: a linked history file and a linked drive folder keep what they lead to.
TEST_F(ClientReportLinkTest, CuttingAClientsHistoryFollowsNoLink) {
  ASSERT_EQ(Store(Report()), 0);
  ASSERT_EQ(Store(Report()), 0);
  const std::string lines = "one\r\ntwo\r\n";
  WriteWholeFile(dir.File("outside/Smart_Hist.list"), lines);
  WriteWholeFile(dir.File("outside/Temperature.txt"), lines);
  ASSERT_EQ(::unlink(Host("Smart_Hist.list").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("outside/Smart_Hist.list").c_str(), Host("Smart_Hist.list").c_str()),
            0);
  ASSERT_EQ(::rename(Host("SECOND").c_str(), dir.File("second-was-here").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("outside").c_str(), Host("SECOND").c_str()), 0);

  EXPECT_TRUE(ClientHistoriesCut(Folders.smart, testing::kClientMac));
  EXPECT_EQ(ReadWholeFile(Host("DISK/Temperature.txt")), std::string(kDate) + ",55,50,0,1E\r\n");
  EXPECT_EQ(ReadWholeFile(dir.File("outside/Smart_Hist.list")), lines);
  EXPECT_EQ(ReadWholeFile(dir.File("outside/Temperature.txt")), lines);
  EXPECT_EQ(ReadWholeFile(dir.File("outside/victim")), "victim");
}

}  // namespace
}  // namespace kestrin
