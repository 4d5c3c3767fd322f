#include "manager/link/progress_dialog.h"

#include "common/mailslot_message.h"
#include "common/res_string.h"
#include "manager/link/engine_request.h"
#include "manager/link/engine_start.h"
#include "manager/link/message_log.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "platform/win_error.h"

namespace kestrin {

ProgressController::ProgressController(Manager& manager, ProgressView& view, int mode)
    : manager_(manager),
      view_(view),
      mode_(mode),
      cancel_(std::make_shared<std::atomic<bool>>(false)) {}

void ProgressController::Init() {
  EngineLinkState& link = manager_.link;
  link.modalDialogFlag = true;
  if (mode_ == kProgressStartEngine || mode_ == kProgressStopEngine) view_.RemoveStopButton();
  view_.SetText(link.sharedMessageText);
  timerRunning_ = view_.StartTimer();
  if (!timerRunning_) {
    link.sharedMessageText.clear();
    PostRequestFailed(platform::GetLastError(), 0);
  }
  SendProgressRequest();
}

void ProgressController::SendProgressRequest() {
  uint32_t error = 0;
  int failure = 0;
  switch (mode_) {
    case kProgressStartEngine: {
      std::weak_ptr<ProgressController> self = weak_from_this();
      error = EngineStartBegin(manager_.ui, manager_.engineStart, cancel_,
                               [self](int code, uint32_t err) {
                                 if (auto controller = self.lock())
                                   controller->StartFinished(code, err);
                               });
      if (error != 0) failure = kStartFailedThread;
      break;
    }
    case kProgressManualSearch:
      failure = EngineRequestSend("S1M", &error);
      break;
    case kProgressStopEngine:
      failure = EngineRequestSend("E1", &error);
      break;
    default:
      return;
  }
  if (failure != 0) {
    manager_.link.sharedMessageText.clear();
    PostRequestFailed(error, failure);
  }
}

bool ProgressController::WatchesSearch() const {
  return mode_ == kProgressManualSearch || mode_ == kProgressWatchSearch;
}

void ProgressController::StopPressed() {
  if (ended_) return;
  SendStop();
}

// Asks the engine to stop the search. When even that cannot be sent the engine has gone, and the
// dialog ends instead of waiting for a notice that will not come.
void ProgressController::SendStop() {
  view_.DisableStopButton();
  manager_.link.sharedMessageText = kTextSearchStopping;
  view_.SetText(manager_.link.sharedMessageText);
  userStopped_ = true;
  uint32_t error = 0;
  if (const int failure = EngineRequestSend("S2", &error); failure != 0) {
    manager_.link.sharedMessageText.clear();
    PostRequestFailed(error, failure);
  }
}

void ProgressController::Ending(int code) {
  if (ended_) return;
  EngineLinkState& link = manager_.link;
  // A failure while a search still runs first asks the engine to stop it; the search's end
  // notice then ends the dialog. Not when the engine is out of reach: nothing would end it.
  if (WatchesSearch() && code == kProgressFailed && link.searchWaitState == kWaitSearching &&
      !requestFailed_ && !engineGone_) {
    link.sharedMessageText = kTextSearchForceStop;
    view_.SetText(link.sharedMessageText);
    SendStop();
    return;
  }
  ended_ = true;
  result_ = code;
  link.modalDialogFlag = false;
  cancel_->store(true);
  StopTimer();
  link.searchDoneEvent.Close();
  link.searchWaitState = kWaitNone;
  view_.StopProgressBar();
  view_.End(code);
}

void ProgressController::Tick() {
  if (ended_ || !timerRunning_) return;
  EngineLinkState& link = manager_.link;
  // The engine vanished without a word (the presence test noticed): a watched search will never
  // end, while an engine that was asked to stop has done so.
  if ((link.engineStatus & kEnginePresent) == 0) {
    if (mode_ == kProgressStopEngine) {
      StopTimer();
      PostEnding(kProgressDone);
      return;
    }
    if (WatchesSearch()) {
      engineGone_ = true;
      StopTimer();
      link.sharedMessageText = FormatWindows(ResStringText(kMsgRequestSendFailed),
                                             kRequestNotReached, platform::kErrorFileNotFound);
      view_.MessageBox(MessageKind::kError, link.sharedMessageText);
      PostEnding(kProgressFailed);
      return;
    }
  }
  if (!link.searchDoneEvent.set) return;
  switch (link.searchWaitState) {
    case kWaitEngineStart:
    case kWaitEngineStop:
    case kWaitComplete:
      StopTimer();
      if (link.searchWaitState == kWaitComplete && userStopped_) {
        link.sharedMessageText = kTextSearchStoppedDone;
        MessageLogTimed(manager_.ui, link.sharedMessageText);
        view_.MessageBox(MessageKind::kWarning, link.sharedMessageText);
        PostEnding(kProgressStopped);
      } else {
        PostEnding(kProgressDone);
      }
      break;
    case kWaitFailed:
      StopTimer();
      view_.MessageBox(MessageKind::kError, link.sharedMessageText);
      PostEnding(kProgressFailed);
      break;
    case kWaitSearching:
    case kWaitChanged:
      view_.SetText(link.sharedMessageText);
      link.searchDoneEvent.Reset();
      break;
    case kWaitLastPhase:
      view_.DisableStopButton();
      view_.SetText(link.sharedMessageText);
      link.searchDoneEvent.Reset();
      break;
    default:
      break;
  }
}

void ProgressController::RequestFailed(uint32_t error, int failure) {
  if (ended_) return;
  requestFailed_ = true;
  StopTimer();
  std::u16string& text = manager_.link.sharedMessageText;
  if (text.empty()) {
    text = failure == 0 ? FormatWindows(ResStringText(kMsgRequestTimerFailed), error)
                        : FormatWindows(ResStringText(kMsgRequestSendFailed), failure, error);
  }
  view_.MessageBox(MessageKind::kError, text);
  PostEnding(kProgressFailed);
}

void ProgressController::StartFinished(int failure, uint32_t error) {
  if (ended_) return;
  if (failure == 0) {
    Ending(kProgressDone);
    return;
  }
  manager_.link.sharedMessageText =
      FormatWindows(ResStringText(kMsgEngineStartError), failure, error);
  view_.MessageBox(MessageKind::kError, manager_.link.sharedMessageText);
  Ending(kProgressFailed);
}

void ProgressController::StopTimer() {
  if (timerRunning_) view_.StopTimer();
  timerRunning_ = false;
}

void ProgressController::PostEnding(int code) {
  std::weak_ptr<ProgressController> self = weak_from_this();
  manager_.ui.Post([self, code] {
    if (auto controller = self.lock()) controller->Ending(code);
  });
}

void ProgressController::PostRequestFailed(uint32_t error, int failure) {
  std::weak_ptr<ProgressController> self = weak_from_this();
  manager_.ui.Post([self, error, failure] {
    if (auto controller = self.lock()) controller->RequestFailed(error, failure);
  });
}

}  // namespace kestrin
