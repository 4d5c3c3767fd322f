#pragma once
// Emptying the engine's temporary folder.

#include "common/path_arg.h"

namespace kestrin {

// Deletes every regular file directly inside `folder`. Sub-folders, symbolic links and other
// entries stay, and no link is ever followed, so nothing outside the folder can be touched.
// Results are ignored.
void FolderWipe(const PathArg& folder);

}  // namespace kestrin
