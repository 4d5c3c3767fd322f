#include "common/res_string.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/core/work_buffers.h"
#include "engine/host/local_network.h"
#include "engine/service/init.h"
#include "engine/service/locked_requests.h"
#include "engine/service/process_objects.h"
#include "engine/service/worker_threads.h"
#include "engine/store/folder_wipe.h"

namespace kestrin {
namespace {
constexpr uint32_t kWorkersLeftString = 2022;
}

void EngineCleanup() {
  EngineStopping |= kEngineStoppingBit;
  if (EngineStopEvent.Valid()) EngineStopEvent.Set();
  const int stillRunning = WorkersJoin();
  if (stillRunning > 0) {
    EngineLogWrite(
        kLogWarning, u"0001",
        std::u16string(ResStringText(kWorkersLeftString)) + FormatWindows(u" (%d)", stillRunning),
        u"0998", u"WinMain");
  }

  EngineSlot.Close();
  // The Tmp folder is emptied while the mutex is still held, so that an engine starting next
  // never loses a file of its own to this one.
  if (EngineMutex.Held() && !Folders.tmp.empty()) FolderWipe(PathArg(Folders.tmp));
  // A worker that did not end may still read the tables and wait on the stop event: those stay
  // until the process ends.
  if (stillRunning == 0 && !LockedRequestsRunning()) {
    EngineStopEvent.Close();
    AdapterBlock = AdapterInfoBlock{};
    WorkBuffersFree();
  }
  EngineMutex.Release();
}

}  // namespace kestrin
