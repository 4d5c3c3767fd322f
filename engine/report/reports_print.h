#pragma once
// The worker that writes the scheduled reports and receives the client disk reports.

namespace kestrin {

void Reports_Print();

}  // namespace kestrin
