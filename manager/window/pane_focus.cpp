#include "manager/window/pane_focus.h"

namespace kestrin {

int ListFocusCurrent(const ViewStateBlock& view) {
  for (int list = 0; list < kListFocusCount; ++list) {
    if (view.listFocus[list] != 0) return list;
  }
  return kFocusNone;
}

void ListFocusSet(ViewStateBlock& view, int list) {
  for (int i = 0; i < kListFocusCount; ++i) view.listFocus[i] = i == list ? 1 : 0;
}

void ListFocusForPane(ViewStateBlock& view, Pane pane, int currentList) {
  const bool listPaneList = currentList >= kFocusSwitchList && currentList <= kFocusAlertList;
  const bool infoPaneList = currentList >= kFocusLinkedDevices && currentList <= kFocusAlertDetail;
  if ((pane == Pane::kList && listPaneList) || (pane == Pane::kInfo && infoPaneList)) {
    ListFocusSet(view, currentList);
  } else {
    ListFocusSet(view, kFocusNone);
  }
}

FocusTarget NextFocusTarget(FocusTarget current) {
  switch (current) {
    case FocusTarget::kTree:
      return FocusTarget::kList;
    case FocusTarget::kList:
      return FocusTarget::kInfo;
    case FocusTarget::kInfo:
      return FocusTarget::kSiteCombo;
    case FocusTarget::kSiteCombo:
      return FocusTarget::kTree;
  }
  return FocusTarget::kTree;
}

}  // namespace kestrin
