#pragma once
// Work the window must not wait for, such as reading the tens of thousands of devices of a hub or
// exporting every device the engine ever found: it runs on a thread of its own and hands its
// outcome to the GUI thread with ManagerUi::Post. The work gets copies of all it reads; the GUI
// thread goes on changing the originals meanwhile.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace kestrin {

// Starts `work` on `thread` once the work that ran there before has ended (waiting for it; ask it
// to stop first when its outcome no longer matters). Without a thread to be had, the work runs at
// once on the calling thread: the window waits, but the work is done.
void AsideWorkStart(std::jthread& thread, const std::function<void(std::stop_token)>& work);

// Asks the work on `thread` to stop and waits for it to end.
void AsideWorkStop(std::jthread& thread);

// Work whose every piece must be done, one after another in the order asked for, such as the
// exports the user chose a file for: asking queues the piece behind those before it and returns
// at once, however long they take. One thread runs the queue while it holds work.
class AsideQueue {
 public:
  AsideQueue() = default;
  AsideQueue(const AsideQueue&) = delete;
  AsideQueue& operator=(const AsideQueue&) = delete;
  ~AsideQueue() { Finish(); }

  // Queues `work`. Without a thread to be had, it runs at once on the calling thread (after the
  // pieces before it, which that waits for): the window waits, but the work is done.
  void Push(std::function<void()> work);

  // Waits until every piece asked for so far has run, and ends the thread.
  void Finish();

 private:
  void Run();

  std::mutex lock_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> waiting_;  // under lock_
  bool running_ = false;                       // under lock_: the thread has work
  std::thread thread_;                         // the thread of the queue's last run
};

}  // namespace kestrin
