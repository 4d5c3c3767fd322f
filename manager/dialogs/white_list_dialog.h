#pragma once
// The white-list dialog's core. The manager keeps only the path of the site's white-list file, in
// white.list of the installation folder; the engine reads the list through it. The dialog shows
// the registered path, lets the user choose another file (an empty file is refused) or clear the
// field, and on OK writes white.list, or deletes it when the field is empty. The menu command that
// applies the white list is enabled exactly while one is registered.

#include <string>
#include <string_view>

#include "manager/dialogs/dialog_form.h"

namespace kestrin {

struct Manager;

inline constexpr int kWhiteListPathEdit = 1101;
inline constexpr int kWhiteListChooseButton = 1102;
inline constexpr int kWhiteListClearButton = 1103;
// The longest path white.list holds, in bytes of code page 932.
inline constexpr size_t kWhiteListPathMaxBytes = 279;

// The registered path, or "" when none is.
std::u16string WhiteListDialogOpen(const Manager& manager);

// The folder the file dialog starts in: the shown path up to its last '/', "" when it has none.
std::u16string WhiteListStartFolder(std::u16string_view shown);

enum class WhiteListChoice {
  kIgnored,  // the file cannot be queried (gone, or a folder): nothing happens
  kRefused,  // an empty file, or a path white.list cannot hold: `refusal` says so and the field
             // keeps its text
  kTaken,    // the field shows the chosen path
};
WhiteListChoice WhiteListChoose(std::u16string_view chosen, DialogRefusal& refusal);

// OK with the field's text. Returns kDialogOk, or 0 with `refusal` filled when white.list could
// not be written or deleted (the menu then stays as it was).
int WhiteListApply(Manager& manager, std::u16string_view shown, DialogRefusal& refusal);

}  // namespace kestrin
