#include "manager/qt/dialog_table.h"

#include <vector>

namespace kestrin {
namespace {

struct DialogEntry {
  DialogId dialog;
  DialogRunner run;
};

// One line per dialog; the dialogs live in manager/dialogs/qt and manager/portmap/qt.
const std::vector<DialogEntry>& DialogTable() {
  static const std::vector<DialogEntry> table = {};
  return table;
}

}  // namespace

DialogRunner DialogRunnerFind(DialogId dialog) {
  for (const DialogEntry& entry : DialogTable()) {
    if (entry.dialog == dialog) return entry.run;
  }
  return nullptr;
}

}  // namespace kestrin
