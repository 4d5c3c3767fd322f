#include "engine/core/search_requests.h"

#include <mutex>

#include "engine/core/state.h"

namespace kestrin {
namespace {

std::mutex requestsLock;  // guards the search bits' changes made here and the three below
LogFloodGate* searchGate = nullptr;
bool followUp = false;
LogFloodGate* followUpGate = nullptr;

std::atomic<uint32_t>& ControlWord() { return ThreadControlWord[kNetworkScannerWord]; }

}  // namespace

SearchAsked SearchAsk(uint32_t bit, LogFloodGate* gate, bool paused, uint32_t* word) {
  std::lock_guard guard(requestsLock);
  // One compare-and-swap, so that the bits Network_Scanner clears meanwhile are never
  // overwritten.
  uint32_t old = ControlWord().load();
  while ((old & kWorkerSearchBits) == 0 && !paused) {
    if (ControlWord().compare_exchange_weak(old, old | bit)) {
      *word = old;
      searchGate = gate;
      // This search covers whatever was asked before it.
      followUp = false;
      followUpGate = nullptr;
      return SearchAsked::kStarted;
    }
  }
  *word = old;
  if (paused) return SearchAsked::kPaused;
  if (!followUp) {
    followUp = true;
    followUpGate = gate;
  }
  return SearchAsked::kFollowUp;
}

bool SearchFollowUpTake() {
  std::lock_guard guard(requestsLock);
  if (!followUp) return false;
  uint32_t old = ControlWord().load();
  while ((old & kWorkerSearchBits) == 0) {
    if (ControlWord().compare_exchange_weak(old, old | kWorkerTimerSearch)) {
      searchGate = followUpGate;
      followUp = false;
      followUpGate = nullptr;
      return true;
    }
  }
  // A search was requested meanwhile (only a test sets the bits by itself): the follow-up waits.
  return false;
}

LogFloodGate* SearchRequestGate() {
  std::lock_guard guard(requestsLock);
  return searchGate;
}

void SearchFollowUpDrop() {
  std::lock_guard guard(requestsLock);
  followUp = false;
  followUpGate = nullptr;
}

void SearchRequestsResetForTest() {
  std::lock_guard guard(requestsLock);
  searchGate = nullptr;
  followUp = false;
  followUpGate = nullptr;
}

}  // namespace kestrin
