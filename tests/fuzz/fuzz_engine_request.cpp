// Any member of the shared group can send the engine any request. Whatever the 344 bytes and the
// engine's state, a reply is one of the engine's own, and the only files a request makes are poll
// markers with plain names inside the run folder's markers folder.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/mailslot_message.h"
#include "common/poll_marker.h"
#include "engine/core/state.h"
#include "engine/service/command_dispatch.h"
#include "engine/service/command_work.h"
#include "platform/run_folder.h"

namespace {

using namespace kestrin;

void NoMaintain(int, const MailslotMessage&) {}
int NoWhiteList(uint32_t*) { return 0; }
int NoPoll(uint32_t, uint32_t) { return 0; }

// A folder of its own for the configuration, the log and the run folder.
struct Sandbox {
  Sandbox() {
    char pattern[] = "/tmp/kestrin-fuzz-XXXXXX";
    folder = ::mkdtemp(pattern);
    const std::string config = folder + "/kestrin.conf";
    FILE* file = std::fopen(config.c_str(), "w");
    std::fprintf(file,
                 "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\nInstallLocation = %s/Install\n"
                 "ProjectLocation = %s/Project\nApplicationLog = %s/Log\n",
                 folder.c_str(), folder.c_str(), folder.c_str());
    std::fclose(file);
    ::mkdir((folder + "/Log").c_str(), 0770);
    ::setenv("KESTRIN_CONFIG", config.c_str(), 1);
    ::setenv(platform::kRunFolderEnvVar, (folder + "/run").c_str(), 1);
    if (PollMarkerFolderEnsure() != 0) ::abort();
    EngineCommandWork = {NoMaintain, NoWhiteList, NoPoll};
  }
  ~Sandbox() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
  std::string folder;
};

bool KnownResult(const char* result) {
  for (const char* known : {"00", "01", "02", "03", "50"}) {
    if (std::memcmp(result, known, 2) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Sandbox box;
  if (size != 1 + sizeof(MailslotMessage)) return 0;
  MailslotMessage request;
  std::memcpy(&request, data + 1, sizeof request);
  // The relay is taken only from the engine's own process; there it waits and copies the
  // request's result back, and nothing of it is read otherwise.
  if (request.letter == 'S' && request.subCode == '3') return 0;

  // The first byte chooses the engine's state and the sender.
  const uint8_t state = data[0];
  EngineRunning = state & 1;
  ThreadControlWord[kNetworkScannerWord] =
      state & (kWorkerPausePending | kWorkerRunning | kWorkerTimerSearch | kWorkerManualSearch);
  SearchAbort = (state >> 7) & 1;
  EngineStopping = 0;
  platform::MailslotSender sender;
  sender.known = (state & 0x08) != 0;
  sender.uid = sender.gid = (state & 0x40) != 0 ? 65534 : 0;

  MailslotMessage reply;
  // Without a worker, the requests that need DataLock run right here.
  const bool due = CommandDispatch(request, sender, reply) == DispatchResult::kReply;
  if (due && ((reply.letter != 'S' && reply.letter != 'I') || !KnownResult(reply.result))) {
    ::abort();
  }
  for (uint8_t byte : reply.body.bytes) {
    if (byte != 0) ::abort();
  }

  // Nothing but markers with plain names appeared; they go again.
  const std::string markers = PollMarkerFolderPath();
  for (const auto& entry : std::filesystem::directory_iterator(markers)) {
    if (PollMarkerName(entry.path().string()).empty()) ::abort();
    std::filesystem::remove(entry.path());
  }
  for (const auto& entry : std::filesystem::directory_iterator(box.folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "run" && name != "Log" && name != "kestrin.conf") ::abort();
  }
  return 0;
}
