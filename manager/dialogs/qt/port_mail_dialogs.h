#pragma once
// The two kinds of small dialogs the search-condition sheet opens: the port-scan services, over
// the sheet's copy of the settings record, and the text of a notification mail, over one of the
// sheet's mail templates. They change only what they were given; the sheet saves it.

#include <QDialog>

#include "common/control_record.h"
#include "common/mail_template.h"
#include "manager/dialogs/qt/dialog_controls.h"

namespace kestrin {

class PortScanDialog : public QDialog {
 public:
  PortScanDialog(ControlRecord& copy, QWidget* owner);
  DialogControls& Controls() { return controls_; }
  // The OK button: stores the boxes and ports into the copy.
  void Confirm();

 private:
  ControlRecord& copy_;
  DialogControls controls_;
};

// Which mail a text dialog edits.
enum class MailTemplateKind { kNewAlerts, kInstallChanges };

class MailTemplateDialog : public QDialog {
 public:
  MailTemplateDialog(MailTemplateKind kind, MailTemplate& mail, QWidget* owner);
  DialogControls& Controls() { return controls_; }
  // The OK button: stores the title and body, cut to their fields.
  void Confirm();

 private:
  MailTemplate& mail_;
  DialogControls controls_;
};

}  // namespace kestrin
