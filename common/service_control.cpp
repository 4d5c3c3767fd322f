#include "common/service_control.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/process_spawn.h"
#include "platform/run_folder.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;

constexpr char kSystemdRunningMark[] = "/run/systemd/system";
constexpr char kSystemctl[] = "systemctl";
// The engine's exit status when another engine already runs.
constexpr int kEngineAlreadyRunning = 99;
// Windows errors with which a control send says "not answering yet".
constexpr uint32_t kErrorServiceNotActive = 1062;
constexpr uint32_t kErrorServiceCannotAcceptControl = 1061;

// An engine we started outlives the start; a thread of its own reaps it when it ends, so that it
// never lingers as a zombie of the manager.
void ReapLater(pid_t pid) {
  std::thread([pid] { platform::ProcessWait(pid); }).detach();
}

// Sleeps up to `wait`, in short steps, unless cancelled. Returns false when cancelled.
bool SleepUnlessCancelled(std::chrono::milliseconds wait, const std::atomic<bool>& cancel) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    if (cancel.load()) return false;
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(100ms, wait));
  }
  return !cancel.load();
}

bool SystemdKnowsTheUnit() {
  struct stat st {};
  if (::stat(kSystemdRunningMark, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  pid_t pid = -1;
  platform::SpawnOptions options;
  options.searchPath = true;
  if (platform::ProcessSpawn({kSystemctl, "cat", kServiceUnitName}, options, pid) != 0) {
    return false;
  }
  return platform::ProcessWait(pid) == 0;
}

// Asks the engine for its state: 1 running, 0 not (yet) running, -1 the question failed (the
// Windows error in *errOut).
int EngineRunningNow(uint32_t* errOut) {
  platform::ServiceStatus status{};
  const uint32_t error = EngineServiceControl(platform::kServiceControlInterrogate, &status);
  if (error == 0) return status.currentState == platform::kServiceRunning ? 1 : 0;
  if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound ||
      error == kErrorServiceNotActive || error == kErrorServiceCannotAcceptControl) {
    return 0;
  }
  *errOut = error;
  return -1;
}

int StartWithSystemctl(const std::atomic<bool>& cancel, uint32_t* errOut) {
  pid_t pid = -1;
  platform::SpawnOptions options;
  options.searchPath = true;
  const uint32_t error = platform::ProcessSpawn(
      {kSystemctl, "start", "--no-ask-password", kServiceUnitName}, options, pid);
  if (error != 0) {
    *errOut = error;
    return kStartFailedSystemctl;
  }
  int status = 0;
  while (!platform::ProcessEnded(pid, status)) {
    if (!SleepUnlessCancelled(100ms, cancel)) {
      ReapLater(pid);
      return EngineRunningNow(errOut) == 1 ? 0 : kStartFailedCancelled;
    }
  }
  if (status == 0) return 0;
  *errOut = 0;
  return kStartFailedSystemctl + status;
}

int StartProgram(const std::string& program, const std::atomic<bool>& cancel, uint32_t* errOut) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), kManagerStartArguments.begin(), kManagerStartArguments.end());
  platform::SpawnOptions options;
  options.newSession = true;
  pid_t pid = -1;
  if (const uint32_t error = platform::ProcessSpawn(argv, options, pid); error != 0) {
    *errOut = error;
    return error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound
               ? kStartFailedProgram
               : kStartFailedLaunch;
  }
  // Once a second a running engine answers on its control socket; an engine that ended at once
  // tells why by its status, noticed within a tenth of a second. A cancelled wait asks once more
  // and then gives up.
  for (int poll = 0; poll < kStartPolls; ++poll) {
    bool cancelled = false;
    int status = 0;
    bool ended = false;
    for (int step = 0; step < 10 && !ended && !cancelled; ++step) {
      cancelled = !SleepUnlessCancelled(100ms, cancel);
      ended = platform::ProcessEnded(pid, status);
    }
    if (ended) {
      if (status == kEngineAlreadyRunning) return 0;
      *errOut = static_cast<uint32_t>(status);
      return kStartFailedLaunch;
    }
    const int running = EngineRunningNow(errOut);
    if (running == 1) {
      ReapLater(pid);
      return 0;
    }
    if (running < 0) {
      ReapLater(pid);
      return cancelled ? kStartFailedCancelled : kStartFailedQuery;
    }
    if (cancelled) break;
  }
  ReapLater(pid);
  *errOut = 0;
  return kStartFailedNotRunning;
}

}  // namespace

uint32_t EngineServiceControl(uint32_t control, platform::ServiceStatus* status) {
  return platform::ServiceControlSend(platform::RunObjectPath(kServiceControlSocketName), control,
                                      status);
}

EngineStartMethod EngineStartMethodChoose() {
  EngineStartMethod method;
  if (const char* program = ::getenv(kEngineProgramEnvVar); program != nullptr && program[0]) {
    method.program = program;
  } else if (SystemdKnowsTheUnit()) {
    method.systemd = true;
  } else {
    method.program = KESTRIN_INSTALLED_HOLDVANE;
  }
  return method;
}

int EngineServiceStart(const EngineStartMethod& method, const std::atomic<bool>& cancel,
                       uint32_t* errOut) {
  *errOut = 0;
  return method.systemd ? StartWithSystemctl(cancel, errOut)
                        : StartProgram(method.program, cancel, errOut);
}

}  // namespace kestrin
