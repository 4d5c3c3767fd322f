#pragma once
// The worker that asks for timer searches when they are due and dispatches the server monitors.

namespace kestrin {

void Timer_Scanner();

}  // namespace kestrin
