// Making alert devices regular: the records leave alert_dev.List byte for byte, the devices are
// marked regular in device_list.all, and an engine that writes the alert list meanwhile loses
// nothing.

#include "manager/panes/alert_clear.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "common/record_file.h"
#include "platform/file_replace.h"
#include "tests/manager/pane_file_bytes.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::AlertFields;
using testing::AlertFieldsRecord;
using testing::DeviceFields;
using testing::DeviceFieldsRecord;
using testing::Get32;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

constexpr uint32_t kNow = 850640400;

std::string Alert(uint32_t key, const std::string& name, uint8_t macLast = 0) {
  AlertFields a;
  a.key = key;
  a.mac[5] = macLast;
  a.address = "198.18.0." + std::to_string(key);
  a.text = "$1,$" + name +
           "$2,$--------$3,$--------$4,$--------$5,$--------$6,$--------"
           "$7,$--------#----#\r\n";
  return AlertFieldsRecord(a);
}

std::string Device(uint32_t key, uint8_t registration, uint8_t macLast = 0) {
  DeviceFields d;
  d.key = key;
  d.mac[5] = macLast;
  d.registration = registration;
  return DeviceFieldsRecord(d);
}

class AlertClearTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFileRetrySleep([](uint32_t) {});
  }
  void TearDown() override {
    SetFileRetrySleep(nullptr);
    platform::SetReplaceHookForTest(nullptr);
  }
  AlertClearFiles Files() const {
    return {Utf16(dir.File("alert_dev.List")), Utf16(dir.File("device_list.all"))};
  }
  static std::u16string Utf16(const std::string& path) {
    return std::u16string(path.begin(), path.end());
  }
  // Keys of devices whose MAC is all zero, as the records above make them.
  static std::vector<StoredDeviceKey> Keys(std::initializer_list<uint32_t> ids) {
    std::vector<StoredDeviceKey> keys;
    for (const uint32_t id : ids) keys.push_back({id, {}});
    return keys;
  }
  int Clear(std::initializer_list<uint32_t> ids, uint32_t* err = nullptr) {
    uint32_t error = 0;
    return AlertDevicesClear(Files(), Keys(ids), kNow, err != nullptr ? err : &error);
  }
  std::string AlertList() const { return ReadWholeFile(dir.File("alert_dev.List")); }
  std::string DeviceList() const { return ReadWholeFile(dir.File("device_list.all")); }
  void WriteLists(const std::string& alerts, const std::string& devices) {
    WriteWholeFile(dir.File("alert_dev.List"), alerts);
    WriteWholeFile(dir.File("device_list.all"), devices);
  }

  testing::TempDir dir;
};

TEST_F(AlertClearTest, TwoOfThreeLeaveTheListAndBecomeRegular) {
  WriteLists(Alert(1, "one") + Alert(2, "two") + Alert(3, "three"),
             Device(4, 1) + Device(3, 0) + Device(2, 0) + Device(1, 0));
  EXPECT_EQ(Clear({3, 1}), 2);
  EXPECT_EQ(AlertList(), Alert(2, "two"));
  const std::string devices = DeviceList();
  ASSERT_EQ(devices.size(), 4u * 340);
  struct Expect {
    uint32_t key;
    uint8_t registration;
    uint32_t whiteListedAt;
  } expected[] = {{4, 1, 0}, {3, 2, kNow}, {2, 0, 0}, {1, 2, kNow}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const size_t at = i * 340;
    EXPECT_EQ(Get32(devices, at + 20), expected[i].key);
    EXPECT_EQ(static_cast<uint8_t>(devices[at + 10]), expected[i].registration);
    EXPECT_EQ(Get32(devices, at + 32), expected[i].whiteListedAt);
  }
}

// Lists written before new ids were checked against the stored devices may give one id to two
// devices: only the device selected (its id and its MAC) leaves the alert list and becomes regular.
TEST_F(AlertClearTest, AnIdOfTwoDevicesMakesOnlyTheSelectedOneRegular) {
  WriteLists(Alert(7, "stranger", 0x23) + Alert(7, "known", 0x21),
             Device(7, 0, 0x21) + Device(7, 0, 0x23));
  uint32_t error = 0;
  const StoredDeviceKey selected{7, {0, 0, 0, 0, 0, 0x23}};
  EXPECT_EQ(AlertDevicesClear(Files(), std::span(&selected, 1), kNow, &error), 1);
  EXPECT_EQ(AlertList(), Alert(7, "known", 0x21));
  EXPECT_EQ(
      DeviceList(), Device(7, 0, 0x21) + [] {
        DeviceFields d;
        d.key = 7;
        d.registration = 2;
        d.whiteListedAt = kNow;
        d.mac[5] = 0x23;
        return DeviceFieldsRecord(d);
      }());
}

TEST_F(AlertClearTest, TheLastTwoDeleteTheList) {
  WriteLists(Alert(1, "one") + Alert(2, "two"), Device(1, 0) + Device(2, 0));
  EXPECT_EQ(Clear({1, 2}), 2);
  EXPECT_FALSE(testing::FileExists(dir.File("alert_dev.List")));
  EXPECT_EQ(DeviceList()[10], 2);
  EXPECT_EQ(DeviceList()[340 + 10], 2);
}

TEST_F(AlertClearTest, AShortListOrKeysItDoesNotHoldChangeNothing) {
  const std::string shortList = Alert(1, "x").substr(0, 339);
  WriteLists(shortList, Device(1, 0));
  EXPECT_EQ(Clear({1}), 0);
  EXPECT_EQ(AlertList(), shortList);
  EXPECT_EQ(DeviceList(), Device(1, 0));

  WriteLists(Alert(1, "one"), Device(1, 0));
  EXPECT_EQ(Clear({7}), 0);
  EXPECT_EQ(AlertList(), Alert(1, "one"));
  EXPECT_EQ(DeviceList(), Device(1, 0));

  std::remove(dir.File("alert_dev.List").c_str());
  EXPECT_EQ(Clear({1}), 0);
  EXPECT_FALSE(testing::FileExists(dir.File("alert_dev.List")));
}

TEST_F(AlertClearTest, ATailThatCannotBeWalkedIsKept) {
  std::string broken = Alert(3, "three");
  testing::Put16(broken, 0, 10);  // a length below the head's
  WriteLists(Alert(1, "one") + Alert(2, "two") + broken, Device(1, 0));
  EXPECT_EQ(Clear({1}), 1);
  EXPECT_EQ(AlertList(), Alert(2, "two") + broken);
}

TEST_F(AlertClearTest, AnUnwritableDeviceListLeavesTheAlertListAsItWas) {
  WriteLists(Alert(1, "one") + Alert(2, "two"), Device(1, 0));
  // The device list is a folder now: it can be neither read nor replaced.
  std::remove(dir.File("device_list.all").c_str());
  ASSERT_EQ(::mkdir(dir.File("device_list.all").c_str(), 0700), 0);
  uint32_t err = 0;
  EXPECT_LT(Clear({1}, &err), 0);
  EXPECT_EQ(AlertList(), Alert(1, "one") + Alert(2, "two"));
}

// A site's device list grows past 64 MiB long before the engine stops reading it (200,000
// devices of 340 bytes): alerts are cleared in any list the engine still reads, and a longer one
// is left alone as the engine leaves it. The lists are sparse: zeroed records before the one
// device that is made regular.
TEST_F(AlertClearTest, ADeviceListAsLongAsTheEngineReadsItIsMarked) {
  const struct Case {
    const char* name;
    uint32_t records;
    bool cleared;
  } cases[] = {
      {"as many as the engine reads, past 64 MiB", 200000, true},
      {"one more than the engine reads", 200001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string devicePath = dir.File("device_list.all");
    std::remove(devicePath.c_str());
    WriteWholeFile(dir.File("alert_dev.List"), Alert(5, "five"));
    {
      std::FILE* file = std::fopen(devicePath.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      const std::string last = Device(5, 0);
      ASSERT_EQ(::ftruncate(::fileno(file), off_t{c.records - 1} * 340), 0);
      ASSERT_EQ(std::fseek(file, 0, SEEK_END), 0);
      ASSERT_EQ(std::fwrite(last.data(), 1, last.size(), file), last.size());
      ASSERT_EQ(std::fclose(file), 0);
    }
    uint32_t err = 0;
    bool deviceListFailed = false;
    const int rc = AlertDevicesClear(Files(), Keys({5}), kNow, &err, &deviceListFailed);
    const std::string devices = DeviceList();
    ASSERT_EQ(devices.size(), size_t{c.records} * 340);
    const size_t at = devices.size() - 340;
    if (c.cleared) {
      EXPECT_EQ(rc, 1);
      EXPECT_FALSE(testing::FileExists(dir.File("alert_dev.List")));
      EXPECT_EQ(Get32(devices, at + 20), 5u);
      EXPECT_EQ(devices[at + 10], 2);
      EXPECT_EQ(Get32(devices, at + 32), kNow);
    } else {
      EXPECT_EQ(rc, -8);
      EXPECT_EQ(err, 122u);
      EXPECT_TRUE(deviceListFailed);
      EXPECT_EQ(AlertList(), Alert(5, "five"));
      EXPECT_EQ(devices[at + 10], 0);
    }
    EXPECT_GE(devices.find_first_not_of('\0'), at);  // the other records as they were
  }
}

// An engine writer that replaces the alert list while the manager changes it. It starts when the
// manager locks the device list (its second lock), that is after the manager has read the alert
// list and before it writes it back: the writer must wait for the manager and write after it.
std::mutex engineLock;
std::condition_variable engineChanged;
bool engineWaits = false;
bool managerDone = false;
std::atomic<int> managerLocks{0};
std::thread engineWriter;
std::string engineContents;
std::string engineListPath;
int engineResult = 1;
std::thread::id managerThread;

void EngineWriterPause(uint32_t) {
  std::unique_lock<std::mutex> lock(engineLock);
  engineWaits = true;
  engineChanged.notify_all();
  engineChanged.wait_for(lock, std::chrono::seconds(10), [] { return managerDone; });
}

void StartEngineWriterAtSecondLock(platform::ReplacePoint point) {
  if (point != platform::ReplacePoint::kLocked || std::this_thread::get_id() != managerThread) {
    return;
  }
  if (++managerLocks != 2) return;
  engineWriter = std::thread([] {
    uint32_t err = 0;
    engineResult = RecordFileReplace(PathArg(engineListPath), engineContents.data(),
                                     static_cast<uint32_t>(engineContents.size()), false, &err);
  });
  // Until the writer meets the manager's lock, or has written (which it must not).
  std::unique_lock<std::mutex> lock(engineLock);
  engineChanged.wait_for(lock, std::chrono::seconds(10), [] { return engineWaits; });
}

TEST_F(AlertClearTest, AConcurrentEngineWriterLosesNothing) {
  WriteLists(Alert(1, "one") + Alert(2, "two"), Device(1, 0) + Device(2, 0));
  engineContents = Alert(1, "one") + Alert(2, "two") + Alert(3, "found by the search");
  engineListPath = dir.File("alert_dev.List");
  managerThread = std::this_thread::get_id();
  managerLocks = 0;
  engineWaits = false;
  managerDone = false;
  SetFileRetrySleep(&EngineWriterPause);
  platform::SetReplaceHookForTest(&StartEngineWriterAtSecondLock);

  EXPECT_EQ(Clear({1}), 1);
  EXPECT_TRUE(engineWaits);
  // The manager's result is in place while the engine still waits.
  EXPECT_EQ(AlertList(), Alert(2, "two"));
  {
    std::lock_guard<std::mutex> lock(engineLock);
    managerDone = true;
  }
  engineChanged.notify_all();
  engineWriter.join();
  EXPECT_EQ(engineResult, 0);
  EXPECT_EQ(AlertList(), engineContents);
  EXPECT_EQ(DeviceList()[10], 2);
}

}  // namespace
}  // namespace kestrin
