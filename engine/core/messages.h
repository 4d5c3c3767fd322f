#pragma once
// What crosses the mailslots between the engine and the manager: the requests the engine accepts
// (EngineCommand), the result codes of its replies, and the notices it sends on its own
// (EngineNotice), with the helpers that send a notice.
//
// A request or notice is named by the four code bytes 32..35 of a MailslotMessage ("S1M0") and
// its two-character result at 36..37. A reply repeats the request's four code bytes (with the
// changes its row names) and adds the result.

#include <cstdint>
#include <string_view>

#include "common/mailslot_message.h"

namespace kestrin {

// Request letters (byte 32).
inline constexpr char kRequestSearch = 'S';   // S1 start, S2 abort, S3 relay, S4 stored-data change
inline constexpr char kRequestState = 'I';    // I1: what the engine is doing
inline constexpr char kRequestHubPoll = 'A';  // A1: poll one hub again
inline constexpr char kRequestEnd = 'E';      // stop the engine
inline constexpr char kRequestR = 'R';        // only logged

// Third characters of a search request and reply.
inline constexpr char kManualSearch = 'M';
inline constexpr char kTimerSearch = 'T';

// Result codes of replies.
inline constexpr char kResultDone[] = "00";            // S2: an abort was already asked for
inline constexpr char kResultPaused[] = "01";          // the engine is paused
inline constexpr char kResultSearching[] = "02";       // a search is requested or running
inline constexpr char kResultAbortAccepted[] = "03";   // S2: the running search will stop
inline constexpr char kResultSearchAccepted[] = "50";  // S1: the search will start

// Notices the engine sends on its own (code, result). Search progress codes are the results of
// "S1M0" during a manual search.
inline constexpr char kNoticeReady[] = "R1";               // "00": started
inline constexpr char kNoticeTimerSearching[] = "I1T0";    // "02": a timer search runs
inline constexpr char kNoticeStopping[] = "C1";            // "01"
inline constexpr char kNoticePaused[] = "C2";              // "01"
inline constexpr char kNoticeContinued[] = "C3";           // "00"
inline constexpr char kNoticeManualProgress[] = "S1M0";    // "51".."5E", "60"; "91" not started
inline constexpr char kNoticeManualEnd[] = "S5M0";         // "60", "92" failed
inline constexpr char kNoticeTimerEnd[] = "S5T0";          // "60", "92" failed
inline constexpr char kNoticeManualAborted[] = "S2M0";     // "60"
inline constexpr char kNoticeTimerAborted[] = "S2T0";      // "60"
inline constexpr char kNoticeTimerNotStarted[] = "S3T0";   // "91", to the engine's own slot
inline constexpr char kNoticeTimerDue[] = "S1T0";          // to the engine's own slot
inline constexpr char kNoticeFollowUp[] = "S1T0";          // "50": a search asked for meanwhile
inline constexpr char kNoticeSettingsChanged[] = "S410";   // "00", to the outside slot
inline constexpr char kNoticeWhiteListApplied[] = "S420";  // "00"; "93", "94", "95" not applied
inline constexpr char kNoticeEngineEnd[] = "E1";           // "00", to the outside slot
inline constexpr char kResultNotStarted[] = "91";
inline constexpr char kResultSearchFailed[] = "92";
inline constexpr char kResultSearchEnded[] = "60";
inline constexpr char kResultWhiteListUnreadable[] = "93";  // error at byte 42 as "%04d"
inline constexpr char kResultAlertListRefused[] = "94";     // alert_dev.List cannot be read whole
inline constexpr char kResultListsNotStored[] = "95";       // a list could not be read or written

// Whether the manager runs: some process holds its single-instance mutex.
bool ManagerPresent();

// Sends a message of the engine (a reply or a notice) to the named slot. A receiver whose queue
// is full gets a short wait, kEngineSendWaitMs, once: a program that holds its slot but does not
// read costs the engine that much, and until it reads again the engine's messages to it do not
// wait at all (they are lost, as to a program that is not running). Returns MailslotWrite's
// result: 0 sent, 1 nobody reads the slot, 2 not delivered.
int EngineMessageSend(const MailslotMessage& message, std::string_view slotName);
inline constexpr int kEngineSendWaitMs = 50;

// Sends a fresh notice (code and result, every other byte 0) to the named slot, as
// EngineMessageSend does.
int EngineNoticeSend(std::string_view code, std::string_view result,
                     std::string_view slotName = kManagerSlotName);

// Sends a notice to the manager when it runs; a notice for a manager that is not there is lost.
void EngineNoticeToManager(std::string_view code, std::string_view result);

}  // namespace kestrin
