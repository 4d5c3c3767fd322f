#pragma once
// The real holdvane on the test network, as the store's lab tests meet it: its folders and
// configuration in a temporary folder, a test manager on its run folder, the engine started in
// the lab's engine namespace (and killed at the end), searches asked for and their end notices
// read, hubs polled again as the port map asks after a port switch.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/alert_device_record.h"
#include "common/control_record.h"
#include "common/device_list_record.h"
#include "common/mailslot_message.h"
#include "tests/engine/service/test_manager.h"
#include "tests/lab/lab.h"
#include "tests/lab/lab_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

// Settings of one group ("Group1", id 1) and no hub, every search phase off but the ICMP one.
ControlRecord LabSearchSettings();

// A hub slot with an agent at `address` (dotted), answering in `community`.
SwitchSlot LabHubSlot(const std::string& address, uint16_t switchId, const std::string& community,
                      const std::string& name);

// "XXXXXXXXXXXX" (or lower case) of a lab MAC, as the white list names it.
std::string HexMac(const lab::MacAddress& mac, bool lower);

// "XX-XX-XX-XX-XX-XX": the name of the device's files in the Devs folder, before their suffix.
std::string DeviceFileStem(const lab::MacAddress& mac);

// Waits for a file to be renamed into, written in or deleted from a folder (inotify).
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool WaitFor(const std::string& name, std::chrono::milliseconds timeout);

 private:
  int fd_;
};

class EngineLabTest : public lab::LabTest {
 protected:
  void TearDown() override;

  // Builds the lab, the engine's folders and configuration, and the test manager.
  void Build(const lab::LabSpec& spec);
  // Writes the settings record the engine reads at its start.
  void SettingsWrite(const ControlRecord& settings);
  // Starts the engine and waits for its ready notice.
  void Start();
  // Stops the engine with SIGTERM and waits for its end.
  void Stop();
  // Asks for a manual search and waits for its end notice (kept in `last`); false when none came.
  bool Search();
  // Waits until the engine says that no search runs or is asked for; false when it never does.
  bool Idle();
  // Asks the engine to poll the hub `switchId` again, as the port map does after a port switch,
  // and waits for the poll's marker.
  bool HubPoll(uint32_t switchId);

  // The records of alert_dev.List and device_list.all.
  std::vector<AlertRecord> Alerts() const;
  std::vector<DeviceListRecord> DeviceList() const;

  // A file under the engine's folders ("Project/Devs/...").
  std::string File(const std::string& name) const { return dir.File(name); }
  std::string Log() const;

  TempDir dir;
  std::unique_ptr<lab::Lab> network;
  std::unique_ptr<ScopedEnv> runEnv;
  std::unique_ptr<TestManager> manager;
  pid_t engine = -1;
  MailslotMessage last{};
};

}  // namespace kestrin::testing
