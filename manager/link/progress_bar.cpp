#include "manager/link/progress_bar.h"

#include <algorithm>

namespace kestrin {

void ProgressBarModel::SetInterval(int ms) {
  interval_ = std::clamp(ms, kBarMinIntervalMs, kBarMaxIntervalMs);
  Reset();
}

void ProgressBarModel::SetBlocks(int blocks, int clientHeight) {
  blocks_ = std::clamp(blocks, kBarMinBlocks, kBarMaxBlocks);
  blockWidth_ = std::max(1, clientHeight * 3 / 4 - 4);
}

void ProgressBarModel::SetStep(int pixels) { step_ = std::clamp(pixels, kBarMinStep, kBarMaxStep); }

void ProgressBarModel::Reset() {
  head_ = 0;
  tail_ = 0;
  forwards_ = true;
}

void ProgressBarModel::Tick(int clientWidth) {
  if (forwards_) {
    head_ += step_;
    if (head_ - tail_ > RunLength()) tail_ += step_;
    if (tail_ + blockWidth_ >= clientWidth - 2) forwards_ = false;
    return;
  }
  head_ -= step_;
  tail_ -= step_;
  if (head_ <= 0) Reset();
}

ProgressBarModel::Span ProgressBarModel::Bar(int clientWidth) const {
  return {std::max(tail_, 1), std::min(head_, clientWidth - 2)};
}

}  // namespace kestrin
