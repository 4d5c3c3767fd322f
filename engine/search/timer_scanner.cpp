#include "engine/search/timer_scanner.h"

#include <chrono>
#include <string>
#include <thread>

#include "common/control_file.h"
#include "common/engine_files.h"
#include "common/file_query.h"
#include "common/history_delete.h"
#include "common/registry.h"
#include "common/settings_files.h"
#include "common/switch_port_files.h"
#include "common/win_format.h"
#include "engine/core/folders.h"
#include "engine/core/locks.h"
#include "engine/core/log.h"
#include "engine/core/messages.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/core/worker_latch.h"
#include "engine/search/monitor_slots.h"
#include "engine/search/timer_turn.h"
#include "engine/store/folder_wipe.h"
#include "engine/store/history_delete.h"
#include "platform/file.h"

namespace kestrin {

std::atomic<int> TimerScannerStartPauseMs{kTimerScannerStartPauseMs};
int (*TimerClockRead)(StampRecordA* now) = StampNowA;

namespace {

constexpr char16_t kFunctionNumber[] = u"1002";
constexpr char16_t kFunctionName[] = u"Timer_Scanner";
// At the end the monitors get this long to see the engine stop: a monitor in the middle of a
// request or a connection finishes it first.
constexpr std::chrono::seconds kMonitorsEndWait{12};

void Log(std::u16string_view text, const char16_t* message) {
  EngineLogWrite(kLogStatus, kFunctionNumber, text, message, kFunctionName);
}

TimerSchedule ScheduleOf(const ControlRecord& settings) {
  return {settings.timerSearch == kOptionOn, settings.timerInterval, settings.timerBasis,
          settings.nextTimerSearch};
}

// Each month's hub histories start empty: the month's files of every hub that an earlier year
// left go. Judged by the files' own time, so that a clock set back over the month's end, or
// corrected forward from a wrong month after a start, empties no month the hubs are counting.
void HubHistoriesDelete(int year, int month) {
  std::string folder;
  if (!PathArg(RegistryFolderRead(kValueApplicationLog)).ToUtf8(folder)) return;
  for (const SwitchEntry& hub : SwitchTableSnapshot()) {
    for (const std::string& name : {SwitchMonthFileName(hub.key, kSwitchInterfaceSuffix, month),
                                    SwitchTrafficHistoryName(hub.key, month)}) {
      const std::string path = folder + "/" + name;
      if (FileWrittenBeforeMonth(PathArg(path), year, month)) platform::FileDelete(path);
    }
  }
}

bool HubsRegistered() {
  std::lock_guard guard(SwitchTableLock);
  return SwitchCount > 0;
}

// The timer search has fallen due: asked for through the engine's own request slot, so that it
// takes the same road as a manual one; dropped when a search is asked for or runs already.
void TimerSearchRequest() {
  if ((ThreadControlWord[kNetworkScannerWord].load() & kWorkerSearchBits) != 0) return;
  if (!HubsRegistered()) {
    Log(u" TimeScanner Skip since there is no registration", u"0005");
    return;
  }
  EngineNoticeSend(kNoticeTimerDue, {}, kEngineSlotName);
  Log(u" TimeScanner Ready Go", u"0004");
}

// One working turn.
void Work(TimerState& state) {
  StampRecordA stamp{};
  // A clock before 2000 has no second count: nothing is judged by it.
  if (TimerClockRead(&stamp) != 0 || stamp.year < kStampBaseYear) return;
  const TimerNow now{StampToSecondsA(stamp.text, kStampBaseYear), stamp.day, stamp.month,
                     TimerSteadyClock::now()};
  TimerSchedule schedule;
  TimerActions a;
  uint8_t timerByte = 0;
  {
    std::lock_guard guard(SettingsLock);
    timerByte = EngineSettings.timerSearch;
    schedule = ScheduleOf(EngineSettings);
    a = TimerTurn(state, now, schedule);
    EngineSettings.nextTimerSearch = a.next;
  }

  if (a.firstTurn) {
    Log(u" Timer_Scanner Service standby", u"0002");
    MonitorSlotsClear();
  }
  if (a.writeNext) {
    ControlFileTimerWrite(PathArg(SettingsFilePath(PathArg(Folders.install), kControlFileName)),
                          a.next, nullptr);
  }
  if (a.firstTurn) {
    Log(FormatWindows(u" TimeScan Setdata ( %d : %d )( %08X : %08X )", timerByte, schedule.basis,
                      a.next, now.seconds),
        u"0003");
    HistoryDeleteEnsureDefaults(
        PathArg(SettingsFilePath(PathArg(Folders.install), kHistoryDeleteFileName)), nullptr);
  }
  // An engine stopped over the month's end finds the month's files of a year ago at its start.
  if (a.firstTurn || a.newMonth != 0) HubHistoriesDelete(stamp.year, stamp.month);
  if (a.dayChanged) FolderWipe(PathArg(Folders.tmp));
  if (a.historyDelete) HistoryDelete();
  if (a.searchDue) TimerSearchRequest();
  if (a.dispatchMonitors) MonitorDispatch(PathArg(Folders.devs));
}

}  // namespace

void Timer_Scanner() {
  Log(u" Timer_Scanner Start", u"0001");
  if (WorkerWaitForStart()) {
    WorkerPause(TimerScannerStartPauseMs.load());
    TimerState state;
    std::atomic<uint32_t>& word = ThreadControlWord[kTimerScannerWord];
    while (!EngineIsStopping()) {
      const uint32_t w = word.load();
      if ((w & kWorkerRunning) != 0 && (w & kWorkerPausePending) == 0) {
        Work(state);
      } else {
        TimerIdleTurn(state);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The monitors end with the engine; none may outlive this worker.
  MonitorsWaitEnded(kMonitorsEndWait);
  Log(u" Timer_Scanner End", u"0999");
  ThreadControlWord[kTimerScannerWord] = kWorkerEnded;
}

}  // namespace kestrin
