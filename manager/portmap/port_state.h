#pragma once
// Switching a hub port on or off from the port map: the manager sets the port's ifAdminStatus on
// the hub itself with an SNMP SET (common/snmp_set_integer.h), then asks the engine to poll that
// hub at once ("A1") and waits until the engine's completion marker appears
// (common/poll_marker.h); the port map then reloads its port tables. An agent may report the
// port's new state only a moment after the SET (a link goes down or comes up a little later):
// before the poll request, the worker reads the port's ifAdminStatus and ifOperStatus from the
// hub in one small GET until they show the change, at most kPortConfirmReadsMax times, so that
// one poll of the whole hub finds the port as it now is. A user who leaves the wait stops these
// reads at once (the worker's stop event); the poll request still follows, since the port has
// changed on the hub and the engine's files should show it.
//
// The write community is a secret: it goes to the hub in the SET and nowhere else. It is never
// logged or shown, and the poll request leaves its field empty (the engine does not need it).
// Without a write community of its own a hub is set with the configured fallback community.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/mailslot_message.h"
#include "manager/manager_ui.h"
#include "platform/snmp/snmp_session.h"
#include "platform/stop_event.h"

namespace kestrin {

// String table ids of the change.
enum PortStateMessageId : uint32_t {
  kMsgPortChangeSearching = 2080,   // a search runs: no change now
  kMsgPortChangeHasDevices = 2081,  // devices hang on the port: switch it anyway?
  kMsgPortChangeHubUnknown = 2082,  // the hub did not answer the last search
  kMsgPortChangeOwnStation = 2171,  // this machine hangs on port %d (MAC %s): disable it anyway?
  kMsgPortChangeUnanswered = 2172,  // the SET to port %d went out but no answer came
  // What a failure's codes mean, after them in the error box.
  kMsgPortCauseNoAnswer = 2173,       // no answer with the write community
  kMsgPortCauseNotSent = 2174,        // the request could not be sent (system error %d)
  kMsgPortCauseReadRefused = 2175,    // the hub refused the read (SNMP error %d: %s)
  kMsgPortCauseSetRefused = 2176,     // the hub refused the change (SNMP error %d: %s)
  kMsgPortCauseNotInteger = 2177,     // the port's state is no INTEGER
  kMsgPortCauseNotOpened = 2178,      // the address or community cannot be used (error %d)
  kMsgPortCauseMarkerTooLong = 2179,  // the temporary folder's path is too long for the request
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
  uint8_t operBefore = 0;   // its portOperState in the tables before the change
  // "%02X-%02X-%02X-%02X-%02X-%02X" of a station of this machine (where the engine and the
  // manager run) that the hub learnt behind the port; empty when it learnt none there.
  std::u16string ownStation;
};

// How often, and how far apart, the worker reads the port's states after the SET while they do
// not show the change: a link that comes up after a switch-on usually does within 3 s.
inline constexpr int kPortConfirmReadsMax = 10;
inline constexpr int kPortConfirmPauseMs = 500;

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
  bool pollOnly = false;                          // a poll without a SET: the poll request alone
  // How the worker waits for the hub to show the change after the SET: the port's state before
  // it, and how often and how far apart the port's two states are read (tests shorten it).
  uint8_t operBefore = 0;
  int confirmReads = kPortConfirmReadsMax;
  int confirmPauseMs = kPortConfirmPauseMs;
};

// How often the open port map reads a port of unknown state again (PortStatesSettled), until the
// hub answers.
inline constexpr int kPortRecheckMs = 5000;

// The request of a poll of the hub of `request` alone: no SET, a fresh token and marker.
PortStateRequest PortPollRequestOf(const PortStateRequest& request,
                                   const std::string& markerFolder);

// Whether a port's states (kPortStateUp / kPortStateDown / kPortStateTrafficAlert of the port
// tables) show it switched to `newState`: a port switched off is down in both; one switched on is
// administratively up and shows it by its link, unless it had none before either (a port without
// a cable stays down).
bool PortStatesShowChange(uint32_t newState, uint8_t admin, uint8_t oper, uint8_t operBefore);

// What the worker's reads after the SET found.
struct PortConfirmOutcome {
  int reads = 0;            // GETs that the hub answered
  bool shown = false;       // the last of them showed the change
  bool unanswered = false;  // a read failed (no answer, an error status, no INTEGER): no more
  bool stopped = false;     // the wait was left: no more reads
};

// Reads ifAdminStatus and ifOperStatus of the port in one GET (the request's agent and
// community), until they show the change, a read fails, request.confirmReads reads were made,
// request.confirmPauseMs apart, or `stop` (when given) is set: it is looked at before every read
// and ends a pause between two reads at once; a read under way ends by its answer or time-out.
// Blocks: run it off the GUI thread.
PortConfirmOutcome PortStateConfirm(const PortStateRequest& request,
                                    const platform::StopEvent* stop = nullptr);

// The fallback write community as configured, "" when none is.
std::string PortFallbackCommunity();

// The marker path of a wait in the given markers folder.
std::string PortMarkerPath(const std::string& markerFolder, uint32_t token);

// Fills the request: the hub's address and community (its own, else `fallbackCommunity`), the
// port and its state before, a fresh token and its marker path, and the reads after the SET.
PortStateRequest PortStateRequestOf(const PortStateHub& hub, const PortStateTarget& port,
                                    const std::string& fallbackCommunity,
                                    const std::string& markerFolder);

// The worker's own failing step besides the SET's: the marker path does not fit the request
// (last error 123); nothing is set.
inline constexpr uint32_t kPortMarkerPathTooLong = 1000;

// What the worker reports.
struct PortSetOutcome {
  uint32_t step = 0;           // 0 done, else the SET's failing step (common/snmp_set_integer.h)
                               // or kPortMarkerPathTooLong
  uint32_t lastError = 0;      // with it, the thread's last error
  int sendResult = 0;          // of the poll request after a done SET (MailslotWrite's result)
  PortConfirmOutcome confirm;  // the reads between a done SET and the poll request
};

// The poll request "A1" for the hub: switch id, the wait's token, the agent address and the
// marker path (code page 932); the community field stays empty. For the engine's log it tells of
// the switch: the port, the state asked for (none for a poll alone), how the SET and the reads
// after it went (`outcome`). After a failed SET it names no marker and asks for no poll.
MailslotMessage SwitchPollRequestOf(const PortStateRequest& request,
                                    const PortSetOutcome& outcome = {});

// The worker's whole job, run off the GUI thread: checks that the marker path fits the request,
// deletes a marker left at the path, sets ifAdminStatus.<ifIndex> to the new state, and after a
// done SET reads the port until it shows the change (PortStateConfirm, which `stop` ends) and
// sends the poll request, whatever the reads found and also when they were stopped; a failed SET
// is told to the engine for its log. A poll alone (pollOnly) sends the poll request alone.
PortSetOutcome PortAdminSetRun(const PortStateRequest& request,
                               const platform::StopEvent* stop = nullptr);

// "(%d, %d)" of the step and the last error.
std::u16string PortSetErrorText(const PortSetOutcome& outcome);
// What the step and the last error mean and what to check, or "" when the codes are all there is
// to tell (a step that cannot fail with this request).
std::u16string PortSetCauseText(const PortSetOutcome& outcome);
// The error box's text: "ポート番号 (%d) の更新でエラーが発生しました。\r\n  エラー情報 : (%d, %d)"
// of entry + 1, followed on a line of its own by what the codes mean.
std::u16string PortSetFailureText(uint32_t entry, const PortSetOutcome& outcome);

// True when the engine's marker is there; it is deleted then.
bool PortMarkerTaken(const std::string& markerPath);

// The wait dialog's results.
inline constexpr int kPortWaitPolled = 1;      // the engine ended its poll: reload the tables
inline constexpr int kPortWaitEnded = 2;       // failed or left with Escape
inline constexpr int kPortWaitUnanswered = 3;  // the SET went out, its answer never came

// A SET that was sent but never answered (after the retries): the hub may have taken it, and
// may be out of reach because of it (a port this machine hangs on, switched off).
bool PortSetUnanswered(const PortSetOutcome& outcome);

// What the wait shows when the worker reports a failure, and how it ends: the error box of a
// failed SET, or for one that went unanswered the warning that the port may have changed.
struct PortSetReport {
  MessageKind kind = MessageKind::kError;
  std::u16string text;
  int waitResult = kPortWaitEnded;
};
PortSetReport PortSetReportOf(uint32_t entry, const PortSetOutcome& outcome);

// How a change ended.
enum PortChangeEnd : int {
  kPortChangeNone = 0,      // refused, not confirmed, failed or left: nothing to show anew
  kPortChangeReloaded = 1,  // the engine polled the hub and the tables were reloaded
  kPortChangeUnknown = 2,   // the SET went unanswered: the port's state is not known
};

// A port's ifAdminStatus and ifOperStatus as the port tables hold them (kPortStateUp for 1, else
// kPortStateDown).
struct PortStates {
  uint8_t admin = 0;
  uint8_t oper = 0;
  bool operator==(const PortStates&) const = default;
};

// The states of a port of unknown state, once the hub answers again: both read in one GET with
// the request's agent and community, again (request.confirmPauseMs apart, at most
// request.confirmReads reads) until two answers in a row agree, since an agent whose port has
// just come back may still give the states it had while the port was down. The last answer when
// none agree within the limit; nothing when the hub does not answer a read or an object is no
// INTEGER. Blocks up to the reads' time-outs and pauses: run it off the GUI thread.
std::optional<PortStates> PortStatesSettled(const PortStateRequest& request);

// The whole change as the port-state menu starts it: the checks against the engine's state and
// the hub (each failing one shows its warning), the question when a port with devices is to be
// disabled and, when a station of this machine hangs on it, a second question that says so, then
// the wait dialog `runWait` (which runs the worker and returns a kPortWait* result). After the
// engine's poll `reloaded` reloads the port map's tables, which show the port as the hub then
// gave it. `sent`, when given, receives the request of the SET.
PortChangeEnd PortStateChange(ManagerUi& ui, uint32_t engineStatus, const PortStateHub& hub,
                              const PortStateTarget& port, const std::string& markerFolder,
                              const std::function<int(const PortStateRequest&)>& runWait,
                              const std::function<void()>& reloaded,
                              PortStateRequest* sent = nullptr);

}  // namespace kestrin
