#pragma once
// Switching a hub port on or off from the port map: the manager sets the port's ifAdminStatus on
// the hub itself with an SNMP SET (common/snmp_set_integer.h), then asks the engine to poll that
// hub at once ("A1") and waits until the engine's completion marker appears
// (common/poll_marker.h); the port map then reloads its port tables. An agent may report the
// port's new state only a moment after the SET (a link goes down or comes up a little later):
// while the reloaded tables do not show the change yet, the hub is polled again a second later,
// at most kPortRepollMax times.
//
// The write community is a secret: it goes to the hub in the SET and nowhere else. It is never
// logged or shown, and the poll request leaves its field empty (the engine does not need it).
// Without a write community of its own a hub is set with the configured fallback community.

#include <cstdint>
#include <functional>
#include <string>

#include "common/mailslot_message.h"
#include "manager/manager_ui.h"
#include "platform/snmp/snmp_session.h"

namespace kestrin {

// String table ids of the change.
enum PortStateMessageId : uint32_t {
  kMsgPortChangeSearching = 2080,   // a search runs: no change now
  kMsgPortChangeHasDevices = 2081,  // devices hang on the port: switch it anyway?
  kMsgPortChangeHubUnknown = 2082,  // the hub did not answer the last search
};

// The configuration value (primary section, common/registry.h) of the fallback write community.
inline constexpr char kValueFallbackWriteCommunity[] = "FallbackWriteCommunity";
// The longest community a hub's registration holds.
inline constexpr size_t kCommunityMaxBytes = 23;

// The marker's name in the markers folder: "snmp_set.%08X.tmp" of the wait's token; the whole
// path must fit the request's field (79 bytes of code page 932 and a terminator).
inline constexpr size_t kMarkerPathMaxBytes = 79;

// The caption and text of the wait dialog, and its marker check period.
inline constexpr char16_t kPortStateCaption[] = u"スイッチングハブのポート状態の更新";
inline constexpr char16_t kPortStateWaitText[] = u"更新処理中です。暫くお待ちください。";
inline constexpr int kPortMarkerCheckMs = 200;

// What the change needs of the open hub.
struct PortStateHub {
  uint32_t switchId = 0;
  uint8_t address[4] = {};
  char writeCommunity[24] = {};  // the registration's field; empty when its first byte < 0x20
  uint8_t lastState = 0;         // state after the last search: 1 = the hub answered
};

// The port to change.
struct PortStateTarget {
  uint32_t entry = 0;       // its line of the port tables
  uint16_t ifIndex = 0;     // its interface index on the hub
  uint16_t hasDevices = 0;  // devices hang on it
  uint32_t newState = 0;    // 1 enable, 2 disable
};

// Everything the worker needs, filled before it starts.
struct PortStateRequest {
  uint32_t entry = 0;
  uint32_t newState = 0;
  uint16_t ifIndex = 0;
  uint32_t switchId = 0;
  std::string agentAddress;                       // "%d.%d.%d.%d"
  std::string community;                          // secret
  uint32_t token = 0;                             // names the marker; unique per wait
  std::string markerPath;                         // UTF-8
  uint16_t agentPort = platform::kSnmpAgentPort;  // tests point it at a loopback agent
  bool pollOnly = false;  // a poll again after the SET: no SET, the poll request after the pause
  int pauseMs = 0;        // with pollOnly: how long the worker waits before it asks
};

// How often, and how far apart, the hub is polled again while its tables do not show the change.
inline constexpr int kPortRepollMax = 3;
inline constexpr int kPortRepollPauseMs = 1000;

// The request of a poll again after `request`: no SET, a fresh token and marker, the pause first.
PortStateRequest PortRepollRequestOf(const PortStateRequest& request,
                                     const std::string& markerFolder);

// The fallback write community as configured, "" when none is.
std::string PortFallbackCommunity();

// The marker path of a wait in the given markers folder.
std::string PortMarkerPath(const std::string& markerFolder, uint32_t token);

// Fills the request: the hub's address and community (its own, else `fallbackCommunity`), the
// port, a fresh token and its marker path.
PortStateRequest PortStateRequestOf(const PortStateHub& hub, const PortStateTarget& port,
                                    const std::string& fallbackCommunity,
                                    const std::string& markerFolder);

// The poll request "A1" for the hub: switch id, the wait's token, the agent address and the
// marker path (code page 932); the community field stays empty.
MailslotMessage SwitchPollRequestOf(const PortStateRequest& request);

// The worker's own failing step besides the SET's: the marker path does not fit the request
// (last error 123); nothing is set.
inline constexpr uint32_t kPortMarkerPathTooLong = 1000;

// What the worker reports.
struct PortSetOutcome {
  uint32_t step = 0;       // 0 done, else the SET's failing step (common/snmp_set_integer.h)
                           // or kPortMarkerPathTooLong
  uint32_t lastError = 0;  // with it, the thread's last error
  int sendResult = 0;      // of the poll request after a done SET (MailslotWrite's result)
};

// The worker's whole job, run off the GUI thread: checks that the marker path fits the request,
// deletes a marker left at the path, sets ifAdminStatus.<ifIndex> to the new state, and after a
// done SET sends the poll request. A poll again (pollOnly) waits its pause and sends the poll
// request alone.
PortSetOutcome PortAdminSetRun(const PortStateRequest& request);

// "(%d, %d)" of the step and the last error.
std::u16string PortSetErrorText(const PortSetOutcome& outcome);
// The error box's text: "ポート番号 (%d) の更新でエラーが発生しました。..." of entry + 1.
std::u16string PortSetFailureText(uint32_t entry, const PortSetOutcome& outcome);

// True when the engine's marker is there; it is deleted then.
bool PortMarkerTaken(const std::string& markerPath);

// The wait dialog's results.
inline constexpr int kPortWaitPolled = 1;  // the engine ended its poll: reload the tables
inline constexpr int kPortWaitEnded = 2;   // failed or left with Escape

// The whole change as the port-state menu starts it: the checks against the engine's state and
// the hub (each failing one shows its warning), the question when a port with devices is to be
// disabled, then the wait dialog `runWait` (which runs the worker and returns kPortWaitPolled or
// kPortWaitEnded). After each poll `reloaded` reloads the port map's tables and says whether they
// show the change; while they do not, the hub is polled again (PortRepollRequestOf), at most
// kPortRepollMax times and not after a wait that ended otherwise. Returns true when the tables
// were reloaded at least once.
bool PortStateChange(ManagerUi& ui, uint32_t engineStatus, const PortStateHub& hub,
                     const PortStateTarget& port, const std::string& markerFolder,
                     const std::function<int(const PortStateRequest&)>& runWait,
                     const std::function<bool()>& reloaded);

}  // namespace kestrin
