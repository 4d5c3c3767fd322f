#pragma once
// The manager's dialogs by their ids: one runner per dialog, found by RunDialog.
//
// A runner shows its dialog modally over `owner`, asks its questions through `ui`'s message
// boxes (so that tests can answer them), applies what the user accepted and returns kDialogOk or
// kDialogCancelled; it reads and writes `params` as DialogId's comments say.

#include "manager/manager_ui.h"

class QWidget;

namespace kestrin {

struct Manager;

using DialogRunner = int (*)(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

// The runner of a dialog, or null when this build has none.
DialogRunner DialogRunnerFind(DialogId dialog);

}  // namespace kestrin
