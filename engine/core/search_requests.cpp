#include "engine/core/search_requests.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/core/state.h"

namespace kestrin {
namespace {

// Who asked for one search: the engine itself, and the search gates of the users who did, in the
// order they asked. The gates are one per user, so the list stays short.
struct Askers {
  bool engine = false;
  std::vector<LogFloodGate*> gates;

  void Add(LogFloodGate* gate) {
    if (gate == nullptr) {
      engine = true;
    } else if (std::find(gates.begin(), gates.end(), gate) == gates.end()) {
      gates.push_back(gate);
    }
  }
};

std::mutex requestsLock;  // guards the search bits' changes made here and the three below
Askers searchAskers;
bool followUp = false;
Askers followUpAskers;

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
      searchAskers = Askers{};
      searchAskers.Add(gate);
      // This search covers whatever was asked before it.
      followUp = false;
      followUpAskers = Askers{};
      return SearchAsked::kStarted;
    }
  }
  *word = old;
  if (paused) return SearchAsked::kPaused;
  followUp = true;
  followUpAskers.Add(gate);
  return SearchAsked::kFollowUp;
}

bool SearchFollowUpTake() {
  std::lock_guard guard(requestsLock);
  if (!followUp) return false;
  uint32_t old = ControlWord().load();
  while ((old & kWorkerSearchBits) == 0) {
    if (ControlWord().compare_exchange_weak(old, old | kWorkerTimerSearch)) {
      searchAskers = std::move(followUpAskers);
      followUp = false;
      followUpAskers = Askers{};
      return true;
    }
  }
  // A search was requested meanwhile (only a test sets the bits by itself): the follow-up waits.
  return false;
}

LogFloodGate* SearchLogGateTake() {
  Askers askers;
  {
    std::lock_guard guard(requestsLock);
    askers = std::move(searchAskers);
    searchAskers = Askers{};
  }
  // A search whose bits were set without an asker (a test's) is the engine's own too.
  if (askers.engine || askers.gates.empty()) return nullptr;
  // Only searches use these gates, and one search runs at a time: a gate with room now admits the
  // search's first line.
  for (LogFloodGate* gate : askers.gates) {
    if (gate->Room()) return gate;
  }
  return askers.gates.front();
}

void SearchFollowUpDrop() {
  std::lock_guard guard(requestsLock);
  followUp = false;
  followUpAskers = Askers{};
}

void SearchRequestsResetForTest() {
  std::lock_guard guard(requestsLock);
  searchAskers = Askers{};
  followUp = false;
  followUpAskers = Askers{};
}

}  // namespace kestrin
