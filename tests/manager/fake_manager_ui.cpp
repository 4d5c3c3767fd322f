#include "tests/manager/fake_manager_ui.h"

#include <thread>

#include "manager/manager.h"

namespace kestrin::testing {

using Clock = std::chrono::steady_clock;

void FakeManagerUi::Post(std::function<void()> call, int delayMs) {
  if (beforePost) beforePost();
  std::lock_guard<std::mutex> guard(lock_);
  posted_.push_back({Clock::now() + std::chrono::milliseconds(delayMs), std::move(call)});
  arrived_.notify_all();
}

int FakeManagerUi::MessageBox(MessageKind kind, std::u16string_view text, MessageButtons buttons,
                              MessageOwner owner) {
  boxes.push_back({kind, std::u16string(text), buttons, owner});
  if (buttons == MessageButtons::kOk) return kAnswerOk;
  if (answers.empty()) return kAnswerYes;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

void FakeManagerUi::AppendMessageLog(std::u16string_view text, char kind) {
  log.emplace_back(std::u16string(text), kind);
}

int FakeManagerUi::CreateMainWindow(Manager&, int layoutRead, uint32_t* errOut) {
  ++windowsCreated;
  layoutReadSeen = layoutRead;
  *errOut = 0;
  return createWindowResult;
}

int FakeManagerUi::RunDialog(Manager& manager, DialogId dialog, DialogParams& params) {
  dialogs.push_back({dialog, params});
  return dialogAnswer ? dialogAnswer(manager, dialog, params) : kDialogCancelled;
}

int FakeManagerUi::RunSaveDialog(const SaveDialogRequest& request, std::u16string& file) {
  saveRequests.push_back(request);
  if (saveFile.empty()) return 0;
  file = saveFile;
  return 1;
}

int FakeManagerUi::RunPosted(bool ignoreDelays) {
  int ran = 0;
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // The first call in posting order whose time has come.
      auto due = posted_.end();
      for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        if (ignoreDelays || it->due <= Clock::now()) {
          due = it;
          break;
        }
      }
      if (due == posted_.end()) return ran;
      call = std::move(due->call);
      posted_.erase(due);
    }
    call();
    ++ran;
  }
}

bool FakeManagerUi::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    if (RunPosted() == 0) {
      std::unique_lock<std::mutex> guard(lock_);
      arrived_.wait_for(guard, std::chrono::milliseconds(10));
    }
  }
  return true;
}

std::vector<std::u16string> FakeManagerUi::LogTexts() const {
  std::vector<std::u16string> texts;
  for (const auto& line : log) texts.push_back(line.first);
  return texts;
}

int FakeManagerUi::RunProgressDialog(Manager& manager, int mode) {
  dialogModes.push_back(mode);
  if (dialogScript) return dialogScript(manager, mode);
  lastView = FakeProgressView{};
  auto controller = std::make_shared<ProgressController>(manager, lastView, mode);
  controller->Init();
  // The dialog's own loop: posted calls as they fall due, and the timer every 100 ms.
  auto nextTick = Clock::now() + std::chrono::milliseconds(kProgressTimerMs);
  const auto deadline = Clock::now() + dialogWait;
  while (!lastView.ended && Clock::now() < deadline) {
    RunPosted();
    if (lastView.timerRunning && Clock::now() >= nextTick) {
      controller->Tick();
      nextTick = Clock::now() + std::chrono::milliseconds(kProgressTimerMs);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return lastView.ended ? lastView.result : 0;
}

}  // namespace kestrin::testing
