#pragma once
// The engine's clock worker. Once the engine runs (and while it is not paused) it turns every
// millisecond: it asks for the timer search when its time has come and moves the schedule on,
// dispatches the server monitors every ten seconds, empties each new month's hub histories and,
// at a day change, the Tmp folder, and runs the history deletion every two hours. The rules of a
// turn are timer_turn.h; this is the thread that carries them out.
//
// Of the settings it changes only the next search time: in EngineSettings under SettingsLock,
// and in the settings file those four bytes alone (ControlFileTimerWrite).

#include <atomic>

#include "common/stamp.h"

namespace kestrin {

void Timer_Scanner();

// The pause before the first turn (tests shorten it).
inline constexpr int kTimerScannerStartPauseMs = 3000;
extern std::atomic<int> TimerScannerStartPauseMs;

// The local time of a turn (tests set their own).
extern int (*TimerClockRead)(StampRecordA* now);

}  // namespace kestrin
