#include "engine/store/white_list_load.h"

#include "common/white_list_file.h"
#include "engine/core/folders.h"

namespace kestrin {

std::string WhiteListText() { return WhiteListTextRead(Folders.install); }

}  // namespace kestrin
