#pragma once
// Puts into the search's tables the functions that engine/search may not name itself: the search
// report and the mails of the search and of the server monitors, which live in engine/report.

namespace kestrin {

// Called by Holdvane_Init before the workers start.
void SearchWiringInstall();

}  // namespace kestrin
