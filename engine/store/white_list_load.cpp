#include "engine/store/white_list_load.h"

#include "common/white_list_file.h"
#include "engine/core/folders.h"
#include "engine/text/file_text.h"

namespace kestrin {

std::string WhiteListText() { return FileTextToSjis(WhiteListTextRead(Folders.install)); }

}  // namespace kestrin
