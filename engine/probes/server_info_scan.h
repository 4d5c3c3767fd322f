#pragma once
// The search's server-information phase: every device that answered the NetBIOS node-status
// query is asked for its server information (level 101), which names its Windows version and its
// role (type 1, sub-type and role by ServerInfoClassify).
//
// The call runs in the helper program holdvane-serverinfo: each worker of the phase starts one,
// hands it its devices one address at a time and gives each device a deadline; a helper that
// misses it (a host that takes the connection and never answers), dies or says more than an
// answer line is killed, the device stays unanswered, and the worker's next device gets a fresh
// helper. The question goes, anonymously, to the device's address, never to the NetBIOS name the
// network told: resolving such a name could send the query elsewhere.

#include <cstdint>
#include <string>

#include "engine/core/device_table.h"
#include "platform/line_helper.h"

namespace kestrin {

// The helper's file name; it is looked for beside the running engine, then where the engine's
// installation puts it.
inline constexpr const char* kServerInfoHelperName = "holdvane-serverinfo";
// How long a device may take to answer.
inline constexpr uint32_t kServerInfoDeadlineMs = 10000;

struct ServerInfoSettings {
  std::string helperPath;  // empty: found as above
  uint32_t deadlineMs = kServerInfoDeadlineMs;
};

// For tests: another helper, another deadline. The defaults come back with {}.
void ServerInfoSetSettings(const ServerInfoSettings& settings);

// The helper's path as the phase runs it.
std::string ServerInfoHelperPath();

// Numbers the devices that answered the NetBIOS query (address, flags byte 0, NetBIOS sent and
// answer marks 1) and runs up to 50 ServerInfo_Thread workers on them. Returns 0.
int ServerInfoScan();

// Worker k: asks for each of its devices while the search is not aborted.
void ServerInfo_Thread(int worker);

// One device through `helper`: on an answer the device gets the server information, type 1, its
// sub-type and role, flags byte 1 and answer mark 1; its sent mark is set in every case.
void ServerInfoAsk(platform::LineHelper& helper, DeviceEntry& device, uint32_t deadlineMs);

}  // namespace kestrin
