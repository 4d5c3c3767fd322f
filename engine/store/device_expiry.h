#pragma once
// The device expiry of the history deletion: the devices that no search has seen for the set
// number of days leave device_list.all and alert_dev.List, each is recorded in delete_hist.list
// (engine/store/history_delete.h), and the files in Devs of the MACs of which no record stays go.
//
// It runs for as long as reading lists of 68 MB and 64 MiB and deleting the files of tens of
// thousands of devices take, while a manual search or a port switch may want DataLock at any
// moment. So it holds DataLock only for what needs it, in short turns: the lists are read, the
// change worked out and the new lists written and flushed beside the old ones without it; under
// it they are checked unchanged and renamed into place (the device list, delete_hist.list and the
// alert list in one hold, so that no search sees them disagree). Devs is listed without it, and the
// files go in batches, each ended by the time it held DataLock or at once when somebody waits for
// it. A MAC that a search stored again meanwhile keeps its files.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace kestrin {

// How long DataLock is held at the most for one batch of files while nobody waits for it, however
// slow each deletion is on a loaded machine or a slow disk; whoever asks meanwhile gets it once the
// file under way is deleted.
inline constexpr std::chrono::milliseconds kHistoryDeleteHold{100};

// Expires the devices older than `days` at `now` (seconds since 2000). `held` holds DataLock when
// called and at the return; it is let go meanwhile. The deletion of the files ends early when the
// engine stops (logged); they are not looked for again.
void DevicesExpire(std::unique_lock<std::mutex>& held, uint32_t now, int days);

// Tests only: called after each batch of files with the number deleted so far, holding DataLock.
void SetHistoryDeleteBatchHookForTest(void (*hook)(size_t deleted));
// Tests only: called at the end of each part of the work done without DataLock (a read of the
// lists, the listing of Devs), before DataLock is taken again.
void SetHistoryDeleteUnlockedHookForTest(void (*hook)());
// Tests only: the clock that ends a batch (null: the steady clock).
void SetHistoryDeleteClockForTest(std::chrono::steady_clock::time_point (*now)());

}  // namespace kestrin
