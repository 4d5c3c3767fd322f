// The manager's part of the README's trial, run by readme_trial_test as the newcomer, in the
// newcomer's session, once the README's commands have started the engine: the manager's core
// starts as quenlo starts (its folders, sockets and settings from the trial's configuration and
// run folder), registers a hub through the new-hub command as the dialog fills it in, which saves
// the settings record and tells the engine, then runs the first search (F4) to its end. The hub
// is the loopback address of the trial's own network, where no agent answers.
//
// Prints every message box and line of the message log, and ends with status 0 when the settings
// record was saved with the hub and the search ended counting it, 1 otherwise.

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "common/control_file.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "manager/command_ids.h"
#include "manager/commands/command_handler.h"
#include "manager/dialogs/dialog_form.h"
#include "manager/dialogs/switch_apply.h"
#include "manager/dialogs/switch_form.h"
#include "manager/link/engine_commands.h"
#include "manager/link/init_instance.h"
#include "manager/link/progress_dialog.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;

void Say(const char* what, std::u16string_view text) {
  ::printf("trial_manager: %s: %s\n", what, platform::Utf16ToUtf8(text).c_str());
}

// What the screen showed: the boxes and the message log. Returns whether a box warned or failed.
bool Shown(const testing::FakeManagerUi& ui) {
  bool refused = false;
  for (const testing::Box& box : ui.boxes) {
    const bool warned = box.kind == MessageKind::kWarning || box.kind == MessageKind::kError;
    Say(warned ? "warning or error box" : "box", box.text);
    refused = refused || warned;
  }
  for (const testing::Box& box : ui.lastView.boxes) Say("progress box", box.text);
  for (const std::u16string& line : ui.LogTexts()) Say("log", line);
  return refused;
}

// The hub as the new-hub dialog registers it: a name and an address in the first group, the
// rest as the dialog offers it.
int NewHubDialog(Manager& manager, DialogId dialog, DialogParams& params) {
  if (dialog != DialogId::kNewSwitch) return 0;
  SwitchForm form = NewSwitchFormOpen(manager.record, params.first, params.second);
  form.name = u"Trial hub";
  const uint8_t loopback[4] = {127, 0, 0, 1};
  std::copy(loopback, loopback + 4, form.address);
  DialogRefusal refusal;
  return NewSwitchApply(manager, form, StampNowSeconds(), params.first, params.second, refusal);
}

// The hubs that the settings file on disk registers.
int SavedHubs(const Manager& manager) {
  ControlRecord saved{};
  uint32_t error = 0;
  const std::u16string path =
      SettingsFilePath(PathArg(manager.folders.settings.install), kControlFileName);
  if (ControlFileLoad(PathArg(path), saved, &error) != kControlFileLoaded) return -1;
  int hubs = 0;
  for (const GroupRecord& group : saved.groups) hubs += group.switchCount;
  return hubs;
}

int TrialManager() {
  testing::FakeManagerUi ui;
  ui.dialogAnswer = NewHubDialog;
  ui.dialogWait = 300s;
  Manager manager(ui);
  const int init = InitInstance(manager);
  if (init != 0) {
    ::printf("trial_manager: the manager did not start (step %d)\n", init);
    Shown(ui);
    return 1;
  }
  if ((manager.link.engineStatus & kEngineReady) == 0) {
    ::printf("trial_manager: the engine has not finished its start (status %u)\n",
             manager.link.engineStatus);
  }

  MainCommandHandler(manager, IDM_NEW_SWITCH, 0);
  ui.RunPosted(true);
  const int saved = SavedHubs(manager);
  ::printf("trial_manager: hubs in the saved settings: %d\n", saved);

  const int search = saved == 1 ? ManualSearchCommand(manager, false) : 0;
  ::printf("trial_manager: the search's progress dialog ended with %d, %u hub(s) searched\n",
           search, manager.link.searchCounters.registeredSwitches);
  // The result box follows the end of the dialog.
  if (search == kProgressDone) ui.RunUntil([&] { return !ui.boxes.empty(); }, 10s);
  const bool refused = Shown(ui);
  CleanupInstance(manager);
  const bool done = saved == 1 && search == kProgressDone &&
                    manager.link.searchCounters.registeredSwitches == 1 && !refused;
  ::printf("trial_manager: %s\n",
           done ? "the settings saved and the first search ended" : "FAILED");
  return done ? 0 : 1;
}

}  // namespace
}  // namespace kestrin

int main() { return kestrin::TrialManager(); }
