#include "manager/views/aside_work.h"

#include <system_error>
#include <utility>

namespace kestrin {

void AsideWorkStart(std::jthread& thread, const std::function<void(std::stop_token)>& work) {
  if (thread.joinable()) thread.join();
  try {
    thread = std::jthread(work);
  } catch (const std::system_error&) {
    work(std::stop_token{});
  }
}

void AsideWorkStop(std::jthread& thread) {
  if (!thread.joinable()) return;
  thread.request_stop();
  thread.join();
}

void AsideQueue::Push(std::function<void()> work) {
  std::unique_lock<std::mutex> guard(lock_);
  waiting_.push_back(std::move(work));
  if (running_) return;  // the thread takes it after the pieces before it
  // The thread of the last run has taken its last piece and is ending, or has ended.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    guard.unlock();
    Run();
  }
}

void AsideQueue::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!waiting_.empty()) {
    std::function<void()> work = std::move(waiting_.front());
    waiting_.pop_front();
    guard.unlock();
    work();
    guard.lock();
  }
  running_ = false;
  idle_.notify_all();
}

void AsideQueue::Finish() {
  std::unique_lock<std::mutex> guard(lock_);
  idle_.wait(guard, [this] { return !running_; });
  if (thread_.joinable()) thread_.join();
}

}  // namespace kestrin
