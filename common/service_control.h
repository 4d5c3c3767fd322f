#pragma once
// The engine as a service, as both programs name it, and the manager's way of starting it.
//
// The engine runs under systemd as the unit "Velkarno-HoldvaneEngine.service" once it is
// installed; the polkit rule installed with it lets members of the group "kestrin" start and stop
// that unit. Where no such unit runs the engine (a machine without systemd, a build tree, the
// tests), the manager starts the engine program itself, detached from its own session. Either way
// the running engine answers on its control socket in the run folder, which is how the manager
// learns that it has finished starting.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/service.h"

namespace kestrin {

inline constexpr char kServiceName[] = "Velkarno-HoldvaneEngine";
inline constexpr char kServiceUnitName[] = "Velkarno-HoldvaneEngine.service";
// The service's control socket in the run folder.
inline constexpr char kServiceControlSocketName[] = "Velkarno-HoldvaneEngine.ctl";

// When set, names the engine program that the manager starts itself (scripts/run and the tests
// set it); systemd is then not asked.
inline constexpr char kEngineProgramEnvVar[] = "KESTRIN_HOLDVANE";

// The arguments with which the manager starts the engine; with more than two, the engine tells
// the manager at once that it is ready.
inline const std::vector<std::string> kManagerStartArguments = {"Kestrin-manager", "Manager-Start",
                                                                "Manager-Start"};

// Sends one control code to the running engine's control socket and receives its status.
// Returns 0 or the Windows error of platform::ServiceControlSend.
uint32_t EngineServiceControl(uint32_t control, platform::ServiceStatus* status);

// How the engine is started on this machine.
struct EngineStartMethod {
  bool systemd = false;  // systemctl start of the installed unit
  std::string program;   // otherwise: the engine program to start
};

// $KESTRIN_HOLDVANE when set; else systemd when it runs and knows the unit; else the installed
// engine program.
EngineStartMethod EngineStartMethodChoose();

// Failure codes of EngineServiceStart, shown with the Windows error in the start's failure text.
inline constexpr int kStartFailedProgram = 2;     // the engine program cannot be found
inline constexpr int kStartFailedLaunch = 3;      // it could not be started, or ended at once
inline constexpr int kStartFailedQuery = 4;       // its state could not be asked
inline constexpr int kStartFailedCancelled = 5;   // cancelled, and then its state not known
inline constexpr int kStartFailedNotRunning = 6;  // not running after the wait
inline constexpr int kStartFailedSystemctl = 7;   // systemctl: 7 + its exit status

// How long a started engine may take to report itself running, in one-second polls.
inline constexpr int kStartPolls = 45;

// Starts the engine and waits until it runs. An engine that already runs counts as started.
// `cancel` ends the wait early (the state is then asked once more). Returns 0 when the engine
// runs, else a failure code above with the Windows error (or the program's exit status) in
// *errOut. Runs on a thread of its own: it may take the whole wait.
int EngineServiceStart(const EngineStartMethod& method, const std::atomic<bool>& cancel,
                       uint32_t* errOut);

}  // namespace kestrin
