#pragma once
// The manager's local help: a folder of HTML pages in the installation folder ("help"), opened
// with the desktop's viewer. The help commands and the dialogs' help buttons open one page of it;
// without the folder or the page a box names the page that was looked for and the folder.

namespace kestrin {

struct Manager;

// Opens `page` (a file name inside the help folder) when it exists as a file; otherwise says so.
void HelpPageOpen(Manager& manager, const char* page);

}  // namespace kestrin
