#include "manager/link/init_instance.h"

#include "common/environment_load.h"
#include "common/instance_mutex.h"
#include "common/mailslot_message.h"
#include "common/poll_marker.h"
#include "common/record_file.h"
#include "common/res_string.h"
#include "common/security.h"
#include "manager/link/engine_reader.h"
#include "manager/link/engine_request.h"
#include "manager/link/engine_start.h"
#include "manager/link/engine_status.h"
#include "manager/link/instance_activation.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/tables/view_tables.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

int InitFail(Manager& manager, int step, int second, uint32_t error) {
  manager.ui.MessageBox(MessageKind::kError,
                        FormatWindows(ResStringText(kMsgInitFailed), step, second, error),
                        MessageButtons::kOk, MessageOwner::kNone);
  return step;
}

}  // namespace

int InitInstance(Manager& manager) {
  EngineLinkState& link = manager.link;
  link = EngineLinkState{};
  StampNowW(&manager.dateFilter);
  TestEngineRunning(manager);

  // The defaults stand until the files are read.
  manager.record = ControlRecordDefaults(StampNowSeconds());
  manager.view = ViewStateDefaults();
  manager.layout = WindowLayoutDefaults();

  // One manager per machine: a second start brings the first forward and ends quietly.
  uint32_t error = InstanceMutexCreate(kManagerMutexName, manager.instanceMutex);
  if (error == platform::kErrorAlreadyExists) {
    ActivationRequestSend();
    return kInitSecondInstance;
  }
  if (error != 0) return InitFail(manager, kInitStepMutex, 0, error);
  // The engine, which may run as another user, tests this mutex.
  KernelObjectGrantAccess(manager.instanceMutex.Fd(), kDaclShared);
  // Without the activation slot a second start only ends; that is no reason to stop here.
  ActivationSlotCreate(manager.activation);

  if (MailslotCreate(MailslotOwner::kManager, manager.slot, &error) != 0) {
    return InitFail(manager, kInitStepMailslot, 0, error);
  }
  // The folder in which the engine writes the markers of the manager's hub polls.
  PollMarkerFolderEnsure();

  if (!ManagerFoldersRead(manager.folders)) {
    return InitFail(manager, kInitStepFolders, 0, platform::GetLastError());
  }
  const int created = ManagerFoldersCreate(manager.folders);
  // A writer killed in the middle of a whole-file replace left its temporary file beside the
  // file it replaced. This manager holds the single-instance lock; files of a writer that still
  // runs (the engine's) are told apart by their writer's process and lock and stay.
  for (const std::u16string* folder :
       {&manager.folders.settings.install, &manager.folders.settings.project,
        &manager.folders.settings.applicationLog}) {
    RecordFileLeftoversRemove(PathArg(*folder));
  }

  if (error = EngineReaderStart(manager); error != 0) {
    return InitFail(manager, kInitStepReader, created, error);
  }

  const int loaded =
      LoadEnvironment(manager.folders.settings, (link.engineStatus & kEnginePresent) != 0,
                      manager.record, manager.layout, manager.view, manager.environment, &error);
  if (loaded != 0) return InitFail(manager, kInitStepSettings, loaded, error);

  ViewTablesRebuild(manager);
  TestEngineRunning(manager);
  if ((link.engineStatus & kEnginePresent) != 0 &&
      EngineSignalPresent(manager.folders.settings.install)) {
    link.engineStatus |= kEngineReady;
  }

  const int window = manager.ui.CreateMainWindow(manager, manager.environment.layoutRead, &error);
  if (window != 0) return InitFail(manager, kInitStepWindow, window, error);
  // A search may already run: the engine's answer to the state query says so.
  if ((link.engineStatus & kEnginePresent) != 0) EngineRequestSend("I1", &error);
  return 0;
}

void CleanupInstance(Manager& manager) {
  EngineReaderStop(manager);
  EngineStartJoin(manager.engineStart);
  LinkedDeviceBuildStop(manager);
  // An export the user asked for is finished, not cut off.
  manager.csvExports.Finish();
  manager.slot.Close();
  manager.activation.Close();
  manager.instanceMutex.Release();
}

}  // namespace kestrin
