#pragma once
// Work the window must not wait for, such as reading the tens of thousands of devices of a hub or
// exporting every device the engine ever found: it runs on a thread of its own and hands its
// outcome to the GUI thread with ManagerUi::Post. The work gets copies of all it reads; the GUI
// thread goes on changing the originals meanwhile.

#include <functional>
#include <stop_token>
#include <thread>

namespace kestrin {

// Starts `work` on `thread` once the work that ran there before has ended (waiting for it; ask it
// to stop first when its outcome no longer matters). Without a thread to be had, the work runs at
// once on the calling thread: the window waits, but the work is done.
void AsideWorkStart(std::jthread& thread, const std::function<void(std::stop_token)>& work);

// Asks the work on `thread` to stop and waits for it to end.
void AsideWorkStop(std::jthread& thread);

}  // namespace kestrin
