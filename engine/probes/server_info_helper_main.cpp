// holdvane-serverinfo: asks hosts for their server information (level 101) on behalf of the
// engine's search. Samba's netapi library keeps global state and gives a call no deadline of its
// own, so it runs here, in a process the engine can kill when a host does not answer in time.
//
// Standard input: one dotted IPv4 address per line. Standard output: one answer line per address
// (engine/probes/server_info_answer.h). The connection is anonymous and goes to the address as
// given: no name is resolved, and no credentials are taken from the environment or elsewhere.

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

extern "C" {
#include <netapi.h>
}

#include "engine/probes/server_info_answer.h"

// From Samba's credentials library, whose header needs its whole tree of includes.
extern "C" struct cli_credentials* cli_credentials_init_anon(void* memoryContext);
// From Samba's utility library (samba-util), which installs no header for them: the path of the
// configuration file that libnetapi_init loads.
extern "C" const char* get_dyn_CONFIGFILE(void);
extern "C" const char* set_dyn_CONFIGFILE(const char* path);

namespace {

// Windows' ERROR_INVALID_PARAMETER: the question was no address.
constexpr uint32_t kInvalidParameter = 87;
// Windows' ERROR_NOT_ENOUGH_MEMORY: the library could not be set up.
constexpr uint32_t kNoLibrary = 8;

kestrin::ServerInfoAnswer Ask(const std::string& address) {
  kestrin::ServerInfoAnswer answer;
  uint8_t* buffer = nullptr;
  answer.status = NetServerGetInfo(address.c_str(), 101, &buffer);
  if (answer.status == 0 && buffer == nullptr) answer.status = kNoLibrary;
  if (answer.status == 0) {
    const auto* info = reinterpret_cast<const SERVER_INFO_101*>(buffer);
    answer.platformId = info->sv101_platform_id;
    answer.versionMajor = info->sv101_version_major;
    answer.versionMinor = info->sv101_version_minor;
    answer.typeBits = info->sv101_type;
  }
  if (buffer != nullptr) NetApiBufferFree(buffer);
  return answer;
}

// libnetapi_init loads Samba's configuration file and gives up without it ("error loading
// /etc/samba/smb.conf"), and a machine without Samba has none: nothing Kestrin depends on makes it.
// Where the machine's file cannot be read, an empty configuration is loaded in its place, which
// leaves the library's built-in client defaults, all that an anonymous query needs. A machine's
// own file is still used, so that a site's client settings (protocol versions, signing) apply.
void ConfigurationChoose() {
  const char* machineFile = get_dyn_CONFIGFILE();
  if (machineFile == nullptr || ::access(machineFile, R_OK) != 0) set_dyn_CONFIGFILE("/dev/null");
}

}  // namespace

int main() {
  // The engine reads the answers; once it is gone nobody does.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 0;

  ConfigurationChoose();
  libnetapi_ctx* context = nullptr;
  const bool ready = libnetapi_init(&context) == 0 && context != nullptr;
  cli_credentials* anonymous = ready ? cli_credentials_init_anon(nullptr) : nullptr;
  if (anonymous != nullptr) libnetapi_set_creds(context, anonymous);

  std::string address;
  while (std::getline(std::cin, address)) {
    kestrin::ServerInfoAnswer answer;
    const bool valid = kestrin::ServerInfoAddressValid(address);
    if (!valid) {
      answer.status = kInvalidParameter;
    } else if (anonymous == nullptr) {
      answer.status = kNoLibrary;
    } else {
      answer = Ask(address);
    }
    std::cout << kestrin::ServerInfoAnswerFormat(valid ? std::string_view(address) : "-", answer)
              << std::flush;
  }
  if (context != nullptr) libnetapi_free(context);
  return 0;
}
