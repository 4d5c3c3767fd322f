#include "engine/service/init.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "common/engine_files.h"
#include "common/instance_mutex.h"
#include "common/lib_error.h"
#include "common/mailslot_message.h"
#include "common/record_file.h"
#include "common/registry.h"
#include "common/res_string.h"
#include "common/security.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "engine/core/event_log.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/host/local_network.h"
#include "engine/host/resolver_files.h"
#include "engine/service/data_folder.h"
#include "engine/service/process_objects.h"
#include "engine/service/settings_load.h"
#include "engine/service/worker_threads.h"
#include "platform/codepage.h"
#include "platform/creation_policy.h"
#include "platform/run_folder.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {

namespace {

// String ids: step n of Holdvane_Init is kInitStepStrings + n up to the settings step; the others
// as named.
constexpr uint32_t kInitStepStrings = 2005;
constexpr uint32_t kResetFailedString = 2021;
constexpr uint32_t kLeftoversRemovedString = 2023;
constexpr uint32_t kFolderUnusableString = 2024;
constexpr uint32_t kAlreadyRunningString = 2042;

uint32_t StepString(int step) {
  if (step == kInitReset) return kResetFailedString;
  if (step == kInitFolderUnusable) return kFolderUnusableString;
  return kInitStepStrings + static_cast<uint32_t>(step);
}

// Logs and reports a failed step and returns the process's exit status for it. `why`, when given,
// names the real cause, which the Windows error alone may hide (5 stands for a read-only file
// system as for a refused right).
int InitFail(int step, const char16_t* operation, int code, uint32_t error, int messageNumber = 0,
             std::u16string_view why = {}) {
  const std::u16string cause = why.empty() ? std::u16string() : u": " + std::u16string(why);
  const std::u16string text = std::u16string(ResStringText(StepString(step))) +
                              FormatWindows(u" (%d, %d)", code, error) + cause;
  EngineLogWrite(kLogFailure, u"0002", text,
                 FormatWindows(u"%04d", messageNumber != 0 ? messageNumber : step),
                 u"Holdvane_Init");
  EventLogReportText(kEventError, kEventIdStartFailure,
                     FormatWindows(u"( %s - %d ) %s failed: %d - %08X", u"Func_Init", step,
                                   operation, error, error) +
                         cause);
  return step + kInitStepOffset;
}

// A writer killed in the middle of a whole-file replace left its temporary file beside the file
// it replaced. This engine holds the single-instance lock, so no other engine is writing; the
// manager's files are told apart by their writer's process and lock.
void LeftoversRemove(const std::u16string& logFolder) {
  size_t removed = 0;
  for (const std::u16string& folder : {Folders.install, Folders.project, logFolder, Folders.tmp}) {
    if (!folder.empty()) removed += RecordFileLeftoversRemove(PathArg(folder));
  }
  if (removed == 0) return;
  EngineLogWrite(kLogWarning, u"0002",
                 std::u16string(ResStringText(kLeftoversRemovedString)) +
                     FormatWindows(u" (%d)", static_cast<int>(removed)),
                 u"0016", u"Holdvane_Init");
}

// The configured folders are reached by the shared-folder walk like every path below them, so a
// link on the way to one is followed only where the walk's rule allows it (platform/shared_path.h).
// A folder that breaks the rule is named here, with the link and the reason, in the system log
// and the engine's log; the steps that need it then fail as they would for a missing folder.
void ConfiguredFoldersCheck(const std::u16string& logFolder) {
  const std::pair<const char*, const std::u16string*> folders[] = {
      {kValueInstallLocation, &Folders.install},
      {kValueProjectLocation, &Folders.project},
      {kValueApplicationLog, &logFolder}};
  for (const auto& [valueName, path] : folders) {
    std::string utf8;
    if (path->empty() || !PathArg(*path).ToUtf8(utf8)) continue;
    platform::UniqueFd fd;
    if (platform::SharedFolderOpen(utf8, fd) == platform::kErrorSuccess ||
        !platform::LastErrorIsRefusal()) {
      continue;
    }
    const std::u16string text = u" " + platform::Utf8ToUtf16(valueName) + u" " + *path +
                                u" cannot be used: the link " +
                                platform::Utf8ToUtf16(platform::LastRefusalText());
    EventLogReportText(kEventError, kEventIdStartFailure, text);
    EngineLogWrite(kLogFailure, u"0002", text, u"0017", u"Holdvane_Init");
  }
}

// Makes a folder the engine writes when it is missing, and tells what stood in the way when it
// could not (the write check that follows reports it).
FolderTrouble FolderMake(const std::u16string& path) {
  uint32_t error = 0;
  const int made = FolderCreate(PathArg(path), kFolderCreateLevels, &error);
  if (made == kLibSuccess || made == kLibFolderExists) return {};
  return FolderTroubleNow();
}

// A configured folder that the member of the group who configured it made by hand (mkdir, with
// their own group and mode) would get the engine's files with root's group, which the manager
// could not open: it is given to the group as the engine's own folders are, when nothing speaks
// against it (platform/creation_policy.h), and the log says so, or why not.
void ConfiguredFoldersRepair(const std::u16string& logFolder) {
  const std::optional<uid_t> configuredBy = ConfigFileOwner();
  const std::u16string group = platform::Utf8ToUtf16(platform::kSharedGroupName);
  for (const std::u16string* folder : std::initializer_list<const std::u16string*>{
           &Folders.install, &Folders.project, &logFolder}) {
    std::string utf8;
    if (folder->empty() || !PathArg(*folder).ToUtf8(utf8)) continue;
    bool repaired = false;
    std::string why;
    const uint32_t error = platform::PolicyFolderRepair(utf8, configuredBy, repaired, why);
    if (error != platform::kErrorSuccess) {
      const std::u16string cause = FolderTroubleText(FolderTroubleNow());
      EngineLogWrite(kLogWarning, u"0002",
                     FormatWindows(u" Folder not given to the group %s (%d): %s: %s", group, error,
                                   *folder, cause),
                     u"0018", u"Holdvane_Init");
    } else if (repaired) {
      EngineLogWrite(kLogWarning, u"0002",
                     FormatWindows(u" Folder given to the group %s (2770): %s", group, *folder),
                     u"0018", u"Holdvane_Init");
    } else if (!why.empty()) {
      EngineLogWrite(kLogWarning, u"0002",
                     FormatWindows(u" Folder not given to the group %s: %s: %s", group, *folder,
                                   platform::Utf8ToUtf16(why)),
                     u"0018", u"Holdvane_Init");
    }
  }
}

// The chosen adapter's server addresses and this host's address and MAC.
void LocalNetworkTake() {
  LocalNetwork = LocalNetworkValues{};
  LocalNetwork.addressNet = Ipv4TextToNet(AdapterBlock.addressText);
  if (AdapterBlock.records.empty()) return;
  const AdapterRecord& chosen = AdapterBlock.records.front();
  LocalNetwork.gatewayNet = Ipv4TextToNet(chosen.gateway);
  LocalNetwork.dhcpServerNet = Ipv4TextToNet(chosen.dhcpServer);
  LocalNetwork.dns1Net = Ipv4TextToNet(chosen.dnsServer1);
  LocalNetwork.dns2Net = Ipv4TextToNet(chosen.dnsServer2);
  std::memcpy(LocalNetwork.mac, chosen.mac, sizeof LocalNetwork.mac);
}

}  // namespace

int Holdvane_Init(uint32_t /*osVersionCode*/) {
  const uint32_t now = StampNowSeconds();
  std::memset(&EngineSettings, 0, sizeof EngineSettings);

  // The run folder holds the single-instance lock and the sockets the manager meets the engine
  // by: one named by a relative path would be wherever the engine happened to start, so such a
  // setting ends the start, as any bad setting does.
  if (const std::string refused = platform::RunFolderRefusedSetting(); !refused.empty()) {
    const std::u16string text = FormatWindows(
        u" %s=%s is no absolute path: name the run folder from / or leave the "
        u"setting out",
        platform::Utf8ToUtf16(platform::kRunFolderEnvVar), platform::Utf8ToUtf16(refused));
    EventLogReportText(kEventError, kEventIdStartFailure, text);
    EngineLogWrite(kLogFailure, u"0002", text, u"0001", u"Holdvane_Init");
    return InitFail(kInitMutex, u"CreateMutex", 0, platform::kErrorInvalidName);
  }

  // Shared files are opened through the descriptor that reached them, by its name under /proc,
  // and the sockets are given their mode there: without /proc the start would end at the lock or
  // the sockets with nothing to tell why. Said on the standard error too, for a start by hand.
  if (!platform::ProcFolderUsable()) {
    const std::u16string text =
        u" /proc is not mounted: the engine opens its shared files and sets its sockets' mode "
        u"through /proc/self/fd. Start it where /proc is mounted (mount -t proc proc /proc)";
    std::fprintf(stderr, "holdvane:%s\n", platform::Utf16ToUtf8(text).c_str());
    EventLogReportText(kEventError, kEventIdStartFailure, text);
    EngineLogWrite(kLogFailure, u"0002", text, u"0001", u"Holdvane_Init");
    return InitFail(kInitMutex, u"CreateMutex", 0, platform::kErrorNotSupported);
  }

  // One engine per machine. A second one leaves without touching the first one's files.
  uint32_t error = InstanceMutexCreate(kEngineMutexName, EngineMutex);
  if (error == platform::kErrorAlreadyExists) {
    EngineLogWrite(
        kLogWarning, u"0002",
        std::u16string(ResStringText(kAlreadyRunningString)) + FormatWindows(u" - %d", ::getpid()),
        u"9999", u"Holdvane_Init");
    return kExitAlreadyRunning;
  }
  if (error != 0) return InitFail(kInitMutex, u"CreateMutex", 0, error);
  KernelObjectGrantAccess(EngineMutex.Fd(), kDaclShared);

  if (!EngineFoldersRead(Folders)) {
    return InitFail(kInitFolders, u"EnvEntry", 0, platform::GetLastError());
  }
  // The mark of a finished start, left behind by an engine that did not end cleanly, would tell
  // the manager that this engine is ready before it is.
  SettingsFileDelete(SettingsFilePath(PathArg(Folders.install), kEngineSignalFileName));

  const std::u16string logFolder = RegistryFolderRead(kValueApplicationLog);
  ConfiguredFoldersCheck(logFolder);
  // The configured folders come first: the settings file and the engine's own log live there, and
  // a new installation may not have made them yet. Each is made in its own right, since the folders
  // above them are not the programs' and are not shared. A folder the engine cannot write (the
  // service's unit not allowed to, a folder of another user) would make every later write fail
  // while searches seemed to go well: the start ends here, before anything is changed. Tmp, beside
  // the installation folder, takes every mail's argument file and the scheduled reports' files, so
  // a drop-in that names the installation folder alone would leave every mail unsent.
  const std::pair<const std::u16string*, FolderTrouble> written[] = {
      {&Folders.install, FolderMake(Folders.install)},
      {&logFolder, logFolder.empty() ? FolderTrouble{} : FolderMake(logFolder)},
      {&Folders.project, FolderMake(Folders.project)},
      {&Folders.tmp, FolderMake(Folders.tmp)}};
  std::u16string why;
  for (const auto& [folder, made] : written) {
    if (folder->empty()) continue;
    if (!FolderWritable(*folder, *folder, made, &error, &why)) {
      return InitFail(kInitFolderUnusable, u"CreateFile", 0, error, 0, why);
    }
  }
  ConfiguredFoldersRepair(logFolder);
  platform::RunFolderEnsure();
  // Whether the data folder is new is seen before the data folders are made in it.
  const bool dataFolderNew = DataFolderIsNew();
  FolderMake(Folders.abcd);
  DevsFolderFound devs = DevsFolderFound::kPresent;
  if (const int made = DevsFolderPrepare(dataFolderNew, &devs, &error, &why); made != 0) {
    return InitFail(kInitFolderUnusable, u"CreateDirectory", made, error, 0, why);
  }
  if (!FolderWritable(Folders.devs, Folders.project, {}, &error, &why)) {
    return InitFail(kInitFolderUnusable, u"CreateFile", 0, error, 0, why);
  }
  FolderMake(Folders.base);
  FolderMake(Folders.smart);
  LeftoversRemove(logFolder);

  uint32_t count = 0;
  int result = AdapterInfoRead(kAdapterModeAll, 0, &count, nullptr, &error);
  if (result != 0) return InitFail(kInitAdapterCount, u"IF-Entry", result, error);
  try {
    AdapterBlock = AdapterInfoBlock{};
    AdapterBlock.records.reserve(count);
  } catch (const std::bad_alloc&) {
    return InitFail(kInitAdapterBlock, u"LocalAlloc", 0, platform::kErrorNotEnoughMemory);
  }
  result = AdapterInfoRead(kAdapterModeAll, count, &count, &AdapterBlock, &error);
  if (result != 0) return InitFail(kInitAdapterRead, u"IF-Entry", result, error);
  std::string address, mask;
  result = AdapterAddressGet(address, mask);
  if (result != 0) return InitFail(kInitAdapterAddress, u"IP-Entry", result, 0);
  LocalNetworkTake();

  if (MailslotCreate(MailslotOwner::kEngine, EngineSlot, &error) != 0) {
    return InitFail(kInitMailslot, u"Mailslot", 1, error);
  }
  error = EngineStopEvent.Create();
  if (error != 0) return InitFail(kInitStopEvent, u"CreateEvent", 0, error);

  switch (WorkersStart()) {
    case kRemoteConnect:
      return InitFail(kInitRemoteConnect, u"beginthread", 0, platform::kErrorNotEnoughMemory);
    case kTimerScanner:
      return InitFail(kInitTimerScanner, u"beginthread", 0, platform::kErrorNotEnoughMemory);
    case kNetworkScanner:
      return InitFail(kInitScannerOrReports, u"beginthread", 0, platform::kErrorNotEnoughMemory,
                      11);
    case kReportsPrint:
      return InitFail(kInitScannerOrReports, u"beginthread", 0, platform::kErrorNotEnoughMemory,
                      12);
    default:
      break;
  }

  bool resetFailed = false;
  result = EngineSettingsLoad(now, devs, &error, &resetFailed);
  if (resetFailed) return InitFail(kInitReset, u"DataReset", result, error);
  if (result != 0) return InitFail(kInitSettings, u"ReadFile", result, error);

  SwitchTableBuild();
  WorkersRelease();
  return 0;
}

}  // namespace kestrin
