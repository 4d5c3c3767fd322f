#pragma once
// The search-condition sheet on the screen: three tabbed pages over the sheet's core
// (manager/dialogs/search_sheet.h), the OK button "更新", cancel and help. Each page is filled
// when it is first shown; a click on a box runs the core's rule for it; the second and third tabs
// are greyed and cannot be chosen while the PING search is off.

#include <QDialog>
#include <array>

#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/dialogs/search_sheet.h"
#include "manager/manager_ui.h"

class QTabWidget;

namespace kestrin {

struct Manager;

class SearchSheetDialog : public QDialog {
 public:
  SearchSheetDialog(Manager& manager, ManagerUi& ui, SearchSheet& sheet, QWidget* owner);

  QTabWidget* Tabs() const { return tabs_; }
  DialogControls& Controls(int page) { return controls_[static_cast<size_t>(page)]; }
  // The OK button: every shown page checks and stores its controls; false when one refused (it
  // is shown with the refused edit in focus, and the sheet stays open).
  bool Confirm();
  // Opens the sub-dialog behind a button of a page, as its click does.
  void OpenPortScan();
  void OpenMailText(int page);

 private:
  void PageShown(int page);
  void Command(int page, int controlId);
  void Show(int page);

  Manager& manager_;
  ManagerUi& ui_;
  SearchSheet& sheet_;
  QTabWidget* tabs_;
  std::array<DialogControls, kSearchSheetPages> controls_;
};

// The runner of the sheet (manager/qt/dialog_table.h).
int RunSearchConditions(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
