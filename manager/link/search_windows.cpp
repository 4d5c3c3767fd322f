#include "manager/link/search_windows.h"

#include "common/res_string.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"

namespace kestrin {

int FindOpenSearchWindow(const SearchWindowSlots& slots, uint32_t* window) {
  for (const uint32_t slot : slots) {
    if (slot != 0) {
      *window = slot;
      return 1;
    }
  }
  return 0;
}

void WarnSearchWindowOpen(Manager& manager, uint32_t window) {
  manager.ui.MessageBox(MessageKind::kWarning, ResStringText(kMsgSearchWindowOpen));
  manager.ui.ActivateSearchWindow(window);
}

bool SearchWindowRefuses(Manager& manager) {
  uint32_t window = 0;
  if (FindOpenSearchWindow(manager.searchWindows, &window) == 0) return false;
  WarnSearchWindowOpen(manager, window);
  return true;
}

}  // namespace kestrin
