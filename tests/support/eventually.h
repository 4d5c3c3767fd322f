#pragma once
// Waiting in a test for something another thread or process brings about: polls `done` every
// millisecond, at most 20 s (a limit never reached when all is well; tests assert on what
// happened, never on how long it took).

#include <chrono>
#include <thread>

namespace kestrin::testing {

template <typename F>
bool Eventually(F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace kestrin::testing
