#include "engine/core/probe_workers.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/state.h"

namespace kestrin {

int ProbeWorkersNumber(const std::function<bool(const DeviceEntry&)>& eligible) {
  int count = 0;
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    // Numbers stay below kNotEligible: the table never holds that many devices.
    device.workerNumber = eligible(device) ? static_cast<uint16_t>(count++) : kNotEligible;
  }
  return count;
}

int ProbeWorkersCount(int eligibleCount) { return std::clamp(eligibleCount, 0, kProbeWorkersMax); }

void ProbeWorkerDevices(int worker, const std::function<void(DeviceEntry&)>& probe) {
  for (int i = 0; i < DeviceCount && SearchAbort.load() == 0; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.workerNumber == kNotEligible || device.workerNumber % kProbeWorkersMax != worker) {
      continue;
    }
    probe(device);
  }
}

int ProbeWorkersRun(int eligibleCount, const std::function<void(int worker)>& worker) {
  const int count = ProbeWorkersCount(eligibleCount);
  if (count == 0 || SearchAbort.load() != 0) return 0;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    try {
      threads.emplace_back(worker, k);
    } catch (const std::system_error&) {
      // Out of threads: this worker's devices stay unprobed.
    }
  }
  for (std::thread& thread : threads) thread.join();
  return static_cast<int>(threads.size());
}

}  // namespace kestrin
