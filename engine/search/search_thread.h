#pragma once
// One search, from start to end, under DataLock: the hubs and their forwarding tables, the
// virtual hubs' subnets, the stored devices, the probe phases that the search conditions enable,
// the classification, and the files of the search (device files through the phases; the search
// log, ScanNow.date and the hubs' state and counter files here). A manual search tells the
// manager of its progress ("S1M0" with "51" .. "5E", "60"); a timer search sends no progress.

#include <cstdint>

#include "common/stamp.h"

namespace kestrin {

// Search modes (the argument of Search_Thread).
inline constexpr int kSearchTimer = 1;
inline constexpr int kSearchManual = 2;

// Exit codes of Search_Thread.
inline constexpr int kSearchDone = 0;
inline constexpr int kSearchClockTooEarly = 1;  // the clock is before 2000: nothing was done

// How long a manual search waits for the acceptance reply to go out before its first notice.
inline constexpr int kSearchReplyWaitTurns = 2000;  // of 1 ms

// Reads the local time at the start of a search (StampNowA). Tests put a clock of their own.
extern int (*SearchClockRead)(StampRecordA* now);

// Runs one search. Started only by Network_Scanner, at most one at a time.
int Search_Thread(int mode);

}  // namespace kestrin
