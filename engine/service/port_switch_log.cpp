#include "engine/service/port_switch_log.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "common/snmp_set_integer.h"
#include "common/win_format.h"
#include "engine/core/log.h"
#include "engine/core/switch_table.h"
#include "platform/codepage.h"
#include "platform/creation_policy.h"

namespace kestrin {
namespace {

std::u16string_view ShownText(uint32_t shown) {
  switch (shown) {
    case kPortShownChange:
      return u"the hub shows it";
    case kPortShownNotYet:
      return u"the hub does not show it yet";
    case kPortShownNoAnswer:
      return u"the hub did not answer when asked for the port's state";
    case kPortShownLeft:
      return u"the wait for the hub to show it was left";
    default:
      return u"the port's state was not read";
  }
}

std::u16string_view PollText(PortSwitchPoll poll) {
  switch (poll) {
    case PortSwitchPoll::kPolled:
      return u"the hub polled again";
    case PortSwitchPoll::kHeldBack:
      return u"the hub not polled now (a search runs, or the engine pauses or stops)";
    case PortSwitchPoll::kFailed:
      return u"the hub's poll could not start";
    case PortSwitchPoll::kNone:
      break;
  }
  return {};
}

// The user's name as the system's user database gives it; empty when it has none.
std::string UserName(uid_t user) {
  std::string name;
  gid_t group = 0;
  return platform::AccountOf(user, name, group) ? name : std::string();
}

std::string HubAddress(uint32_t switchNumber) {
  std::lock_guard guard(SwitchTableLock);
  for (int i = 0; i < SwitchCount && i < kSwitchTableCapacity; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (hub.switchNumber == switchNumber) {
      return std::string(hub.addressText, ::strnlen(hub.addressText, sizeof hub.addressText));
    }
  }
  return {};
}

// The line; `hubAddress` is empty when no hub has the request's switch number, `userName` when
// the user has no name.
std::u16string PortSwitchLine(const PollRequestBody& body, uid_t user, std::string_view userName,
                              std::string_view hubAddress, PortSwitchPoll poll) {
  const bool done = body.portSetStep == 0;
  const bool unanswered = SnmpSetUnanswered(body.portSetStep, body.portSetError);
  // The manager asks for on or off alone; another state is told as the number it is.
  const std::u16string how = body.portNewState == kPortSwitchOn ? u"on"
                             : body.portNewState == kPortSwitchOff
                                 ? u"off"
                                 : FormatWindows(u"to state %u", body.portNewState);
  std::u16string line =
      FormatWindows(u" Port %u (ifIndex %u) of hub ", body.portNumber, body.portIfIndex);
  line += hubAddress.empty() ? FormatWindows(u"%u (not registered)", body.switchId)
                             : platform::Utf8ToUtf16(hubAddress);
  line += done ? u" switched " : unanswered ? u" perhaps switched " : u" not switched ";
  line += how;
  if (user == static_cast<uid_t>(-1)) {
    line += u" by a user the kernel did not name";
  } else {
    line += FormatWindows(u" by user %u", static_cast<uint32_t>(user));
    if (!userName.empty()) line += u" (" + platform::Utf8ToUtf16(userName) + u")";
  }
  if (unanswered) return line + u": the SET went out but its answer never came";
  if (!done) {
    return line + FormatWindows(u": the SET failed (%u, %u)", body.portSetStep, body.portSetError);
  }
  line += u": " + std::u16string(ShownText(body.portShown));
  // A hub that is not registered is not polled, whatever the poll did.
  if (!hubAddress.empty()) line += u"; " + std::u16string(PollText(poll));
  return line;
}

}  // namespace

void PortSwitchLog(const PollRequestBody& body, uid_t user, PortSwitchPoll poll) {
  const std::u16string line =
      PortSwitchLine(body, user, UserName(user), HubAddress(body.switchId), poll);
  EngineLogWrite(body.portSetStep == 0 ? kLogStatus : kLogWarning, u"0004", line, u"0003",
                 u"PortSwitch");
}

}  // namespace kestrin
