// holdvane, the Kestrin engine: prepares the process, starts the engine (Holdvane_Init), hands the
// main thread to the service dispatcher until the service stops, and cleans up. The exit status
// tells how it ended (engine/service/init.h, README). "--version" and "--help" answer and end
// before anything is started (engine/service/command_line.h).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/res_string.h"
#include "common/system_query.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/core/work_buffers.h"
#include "engine/host/computer_name.h"
#include "engine/service/command_line.h"
#include "engine/service/init.h"
#include "engine/service/service_dispatch.h"
#include "engine/snmp/snmp_hooks.h"
#include "platform/creation_policy.h"
#include "platform/inherited_descriptors.h"
#include "platform/service.h"
#include "platform/shared_path.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

constexpr uint32_t kStartString = 2031;
constexpr uint32_t kEndString = 2032;
constexpr uint32_t kPreparationStrings = 2000;  // step n: 2000 + n

uint64_t PhysicalMemoryMb() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? (uint64_t(pages) * uint64_t(pageSize)) >> 20 : 0;
}

int HoldvaneMain(int argc, char** argv) {
  // Nothing the starter left open is kept (the engine runs as root for its whole run), nothing
  // this process creates is ever open to others, and the stop signals wait for the dispatcher:
  // all before any thread exists.
  platform::InheritedDescriptorsClose();
  platform::CreationPolicyApply();
  platform::SetRefusalSink(&EngineLogRefusal);
  platform::ServiceBlockSignals();
  OsVersionQuery();
  SnmpHooksConnect();

  EngineLogWrite(kLogStatus, u"0001",
                 std::u16string(ResStringText(kStartString)) +
                     FormatWindows(u" " KESTRIN_VERSION " - %d : %s", ::getpid(),
                                   FormatWindows(u" Memory: %I64u MB", PhysicalMemoryMb())),
                 u"0000", u"WinMain");

  int failedStep = 0;
  const char16_t* failedCall = u"";
  uint32_t error = 0;
  int exitStatus = 0;
  const auto fail = [&](int step, const char16_t* call) {
    failedStep = step;
    failedCall = call;
    EngineLogWrite(kLogFailure, u"0001",
                   std::u16string(ResStringText(kPreparationStrings + step)) +
                       FormatWindows(u" (%d, %d)", 0, error),
                   FormatWindows(u"%04d", step), u"WinMain");
  };

  // The socket layer needs no start on Linux (broken pipes are ignored by ServiceBlockSignals);
  // the SNMP layer starts with its first session. Their steps cannot fail here.
  if (!ComputerNameRead(&error)) {
    fail(kStepComputerName, u"GetComputerName");
  } else if (!WorkBuffersAllocate()) {
    error = platform::kErrorNotEnoughMemory;
    fail(kStepWorkBuffers, u"VirtualAlloc");
  } else if ((exitStatus = Holdvane_Init(OsVersionCode)) == 0) {
    error = ServiceDispatch(argc, argv);
    if (error != 0) fail(kStepDispatcher, u"StartServiceCtrlDispatcher");
  }

  EngineStopping |= kEngineStoppingBit;
  EngineCleanup();
  if (failedStep != 0) {
    EventLogReport(kEventError, kEventIdStartFailure, u"( %s - %d ) %s failed: %d - %08X",
                   u"WinMain", failedStep, failedCall, error, error);
  }
  EngineLogWrite(kLogStatus, u"0001",
                 std::u16string(ResStringText(kEndString)) + FormatWindows(u" - %d", ::getpid()),
                 u"0999", u"WinMain");
  return failedStep != 0 ? failedStep : exitStatus;
}

}  // namespace
}  // namespace kestrin

int main(int argc, char** argv) {
  using kestrin::CommandLineAction;
  const kestrin::CommandLineChoice choice = kestrin::CommandLineRead(argc, argv);
  switch (choice.action) {
    case CommandLineAction::kRun:
      return kestrin::HoldvaneMain(argc, argv);
    case CommandLineAction::kVersion:
      std::fputs(kestrin::CommandLineVersion(KESTRIN_VERSION).c_str(), stdout);
      return 0;
    case CommandLineAction::kHelp:
      std::fputs(kestrin::CommandLineHelp().c_str(), stdout);
      return 0;
    case CommandLineAction::kRefused:
      std::fprintf(stderr, "holdvane: unknown option %s\n%s", choice.refused.c_str(),
                   kestrin::CommandLineUsage().c_str());
      return kestrin::kCommandLineUsageStatus;
  }
  return kestrin::kCommandLineUsageStatus;
}
