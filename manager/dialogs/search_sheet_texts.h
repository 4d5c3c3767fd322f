#pragma once
// The messages of the search-condition sheet (resources/strings/manager.tsv); the community's
// is shared with the hub registration (manager/dialogs/dialog_texts.h). All are "Error-Message"
// boxes.

#include <cstdint>

namespace kestrin {

enum SearchSheetStringId : uint32_t {
  kMsgActiveDirectoryLoginRequired = 2052,
  kMsgSiteNameTooLong = 2053,         // %d: the most bytes
  kMsgActiveDirectoryTooLong = 2055,  // %d: the most bytes
};

}  // namespace kestrin
