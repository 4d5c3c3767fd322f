#pragma once
// Emptying the engine's temporary folder.

#include "common/path_arg.h"

namespace kestrin {

// Deletes every regular file directly inside `folder`. The path is walked by the shared-path rule
// (platform/shared_path.h): a link on the way in a folder that others may change, or at `folder`
// itself, is refused, and nothing is deleted. Sub-folders, symbolic links and other entries stay,
// and no link inside is ever followed, so nothing outside the folder can be touched. Results are
// ignored.
void FolderWipe(const PathArg& folder);

}  // namespace kestrin
