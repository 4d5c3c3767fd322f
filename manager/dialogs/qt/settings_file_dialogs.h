#pragma once
// The dialogs of the mail environment, the history deletion and the report schedule: each reads
// its settings file when it opens and rewrites it when the user confirms; the engine reads the
// files when it needs them.

#include <QDialog>
#include <string>

#include "manager/dialogs/alert_env_settings.h"
#include "manager/dialogs/history_delete_settings.h"
#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/dialogs/report_schedule_settings.h"
#include "manager/manager_ui.h"

namespace kestrin {

struct Manager;

class AlertEnvDialog : public QDialog {
 public:
  AlertEnvDialog(Manager& manager, ManagerUi& ui, QWidget* owner);
  DialogControls& Controls() { return controls_; }
  // The OK button: checks, stores and writes; false when a field or the write was refused (the
  // dialog stays).
  bool Confirm();

 private:
  void Refresh();

  ManagerUi& ui_;
  std::u16string path_;
  AlertEnvForm form_;
  DialogControls controls_;
};

class HistoryDeleteDialog : public QDialog {
 public:
  HistoryDeleteDialog(Manager& manager, ManagerUi& ui, QWidget* owner);
  DialogControls& Controls() { return controls_; }
  void BasisChosen();
  // The OK button: stores and writes; false when the write failed (the dialog stays).
  bool Confirm();

 private:
  ManagerUi& ui_;
  std::u16string path_;
  HistoryDeleteForm form_;
  DialogControls controls_;
};

class ReportScheduleDialog : public QDialog {
 public:
  ReportScheduleDialog(Manager& manager, ManagerUi& ui, QWidget* owner);
  DialogControls& Controls() { return controls_; }
  void ModeChosen();
  // The OK button: stores and writes; false when the write failed (the dialog stays).
  bool Confirm();

 private:
  ManagerUi& ui_;
  std::u16string path_;
  ReportScheduleForm form_;
  DialogControls controls_;
};

// The runners of the dialog table.
int RunAlertEnvDialog(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);
int RunHistoryDeleteDialog(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);
int RunReportScheduleDialog(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
