#pragma once
// The service control manager's part, played inside the daemon itself.
//
// The main thread blocks the stop signals before any other thread exists, then hands itself to
// ServiceDispatcherRun, which runs the service's main function on a thread of its own and turns
// SIGTERM/SIGINT into STOP and every command that arrives on the control socket (a stream socket
// whose peers are checked by their credentials) into a call of the registered handler, with the
// Windows control codes. Status reports go to systemd's $NOTIFY_SOCKET when it is set, and are
// kept so that the control socket can answer the current state.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kestrin::platform {

// Control codes, with their Windows values.
inline constexpr uint32_t kServiceControlStop = 1;
inline constexpr uint32_t kServiceControlPause = 2;
inline constexpr uint32_t kServiceControlContinue = 3;
inline constexpr uint32_t kServiceControlInterrogate = 4;
inline constexpr uint32_t kServiceControlShutdown = 5;
inline constexpr uint32_t kServiceControlDeviceEvent = 11;
inline constexpr uint32_t kServiceControlSessionChange = 14;

// Service states, with their Windows values.
inline constexpr uint32_t kServiceStopped = 1;
inline constexpr uint32_t kServiceStartPending = 2;
inline constexpr uint32_t kServiceStopPending = 3;
inline constexpr uint32_t kServiceRunning = 4;
inline constexpr uint32_t kServiceContinuePending = 5;
inline constexpr uint32_t kServicePausePending = 6;
inline constexpr uint32_t kServicePaused = 7;

inline constexpr uint32_t kServiceWin32OwnProcess = 0x10;

#pragma pack(push, 1)
struct ServiceStatus {  // the status record, as the control socket sends it (28 bytes)
  uint32_t serviceType;
  uint32_t currentState;
  uint32_t controlsAccepted;
  uint32_t win32ExitCode;
  uint32_t serviceSpecificExitCode;
  uint32_t checkPoint;
  uint32_t waitHint;
};
#pragma pack(pop)
static_assert(sizeof(ServiceStatus) == 28);

using ServiceMainFn = void (*)(int argc, char** argv);
using ServiceHandlerFn = uint32_t (*)(uint32_t control, uint32_t eventType, void* eventData,
                                      void* context);

// Blocks SIGTERM and SIGINT in the calling thread (and so in every thread it
// starts later) and ignores SIGPIPE. Call first thing in main.
void ServiceBlockSignals();

// The control socket is created under the shared creation policy; root, the daemon's own user and
// members of the shared group may use it.
struct ServiceDispatchOptions {
  std::string serviceName;
  std::string controlSocketPath;  // empty: no control socket
};

// Runs `serviceMain(argc, argv)` on its own thread and serves controls until it returns. Returns
// 0, or the Windows error when the dispatcher could not start: 1056 when a live daemon already
// answers on the control socket, else the error of creating the socket.
uint32_t ServiceDispatcherRun(const ServiceDispatchOptions& options, ServiceMainFn serviceMain,
                              int argc, char** argv);

// Registers the handler of the running service (from within serviceMain). Returns a nonzero
// handle, or 0 when the name is not the dispatched service's (last error 1060).
uintptr_t RegisterServiceCtrlHandlerEx(const std::string& serviceName, ServiceHandlerFn handler,
                                       void* context);

// Records the status and tells systemd. Returns false (last error 6) for an unknown handle.
bool SetServiceStatus(uintptr_t handle, const ServiceStatus& status);

// The client side, for the manager and the tests: sends one control code to the daemon's control
// socket and receives the status after the handler ran. Returns 0 or the Windows error: 2 no
// socket, 1062 nobody listens on it, 5 the daemon refused this user, 1053 no answer in 30 s,
// 1061 the service has not registered its handler yet.
uint32_t ServiceControlSend(const std::string& controlSocketPath, uint32_t control,
                            ServiceStatus* status);

}  // namespace kestrin::platform
