#include "manager/views/aside_work.h"

#include <system_error>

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

}  // namespace kestrin
