#pragma once
// The worker rule that every probe phase of a search shares. The phase numbers its eligible
// devices from 0 in table order (DeviceEntry::workerNumber; every other device gets
// kNotEligible); at most kProbeWorkersMax workers run, worker k takes, in table order, the devices
// whose number modulo kProbeWorkersMax is k, so the load is even; each worker tests SearchAbort
// before every device, and the phase returns only when all of its workers have ended.
//
// A phase is built from three calls:
//
//   const int count = ProbeWorkersNumber([](const DeviceEntry& d) { return ...; });
//   ProbeWorkersRun(count, [](int k) { ProbeWorkerDevices(k, OneDeviceProbe); });
//
// The search thread calls both under DataLock; a worker writes only its own devices' entries.

#include <functional>

#include "engine/core/device_table.h"

namespace kestrin {

inline constexpr int kProbeWorkersMax = 50;

// Numbers the devices of the table (DeviceCount entries) for which `eligible` holds, gives every
// other device kNotEligible, and returns the number of eligible devices.
int ProbeWorkersNumber(const std::function<bool(const DeviceEntry&)>& eligible);

// The number of workers a phase with `eligibleCount` devices starts: min(count, 50), 0 for none.
int ProbeWorkersCount(int eligibleCount);

// Worker k's loop: runs probe(device) for each of its devices in table order while SearchAbort
// is 0.
void ProbeWorkerDevices(int worker, const std::function<void(DeviceEntry&)>& probe);

// Starts ProbeWorkersCount(eligibleCount) threads, thread k running worker(k), and waits for all
// of them without a time limit. Starts none when SearchAbort is set. A thread that cannot be
// started leaves its devices unprobed; the others still run. Returns the number of threads that
// ran.
int ProbeWorkersRun(int eligibleCount, const std::function<void(int worker)>& worker);

}  // namespace kestrin
