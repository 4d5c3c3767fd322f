#pragma once
// The moving bar of the progress dialog: a run of blocks that sweeps from the left edge to the
// right one and back, showing that something is going on without saying how far. This is its
// state and motion; the Qt widget paints it and drives Tick from a timer of its interval.
//
// Each tick moves the head one step; once the head is a run length ahead of the tail, the tail
// follows. When the tail plus one block reaches the right edge the run turns, and head and tail
// move back together until the head reaches the left edge; then it starts anew.

namespace kestrin {

inline constexpr int kBarMinIntervalMs = 10;
inline constexpr int kBarMaxIntervalMs = 2000;
inline constexpr int kBarMinBlocks = 1;
inline constexpr int kBarMaxBlocks = 30;
inline constexpr int kBarMinStep = 1;
inline constexpr int kBarMaxStep = 50;

class ProgressBarModel {
 public:
  // The interval of the widget's timer (clamped); restarts the sweep.
  void SetInterval(int ms);
  int Interval() const { return interval_; }
  // The number of blocks (clamped); block width and run length follow the client's height.
  void SetBlocks(int blocks, int clientHeight);
  int Blocks() const { return blocks_; }
  // The step of a tick in pixels (clamped).
  void SetStep(int pixels);
  int Step() const { return step_; }
  // A value kept for the caller; the drawing does not use it.
  void SetValue(int value) { value_ = value; }
  int Value() const { return value_; }

  void Reset();
  void Tick(int clientWidth);

  // The bar's span inside a client of this width: from the tail (at least the left edge plus 1)
  // to the head (at most the right edge minus 2); empty when right <= left.
  struct Span {
    int left;
    int right;
  };
  Span Bar(int clientWidth) const;

  int BlockWidth() const { return blockWidth_; }
  int RunLength() const { return blockWidth_ * blocks_; }

 private:
  int interval_ = 100;
  int blocks_ = 9;
  int step_ = 2;
  int value_ = 0;
  int blockWidth_ = 1;
  int head_ = 0;
  int tail_ = 0;
  bool forwards_ = true;
};

}  // namespace kestrin
