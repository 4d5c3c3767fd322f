#pragma once
// A dialog's controls as its core sees them, without any widget: the values by control id, which
// controls are enabled or shown (with the texts of labels and the entries of lists that change
// while the dialog is open), and why an apply step refused. The Qt layer copies widgets into
// DialogValues before it asks the core anything, and shows what the core answers
// (manager/dialogs/qt/dialog_controls.h).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manager/manager_ui.h"

namespace kestrin {

struct DialogValues {
  std::map<int, std::u16string> texts;  // edits, and the number an up-down shows
  std::map<int, bool> checks;           // check boxes and radio buttons
  std::map<int, int> choices;           // the selected entry of a list (-1 none)

  // "" / false / -1 for a control that has no value here.
  const std::u16string& Text(int id) const;
  bool Checked(int id) const;
  int Choice(int id) const;
};

// What the core wants of the controls; a control that a map does not name keeps its state.
struct ControlStates {
  std::map<int, bool> enabled;
  std::map<int, bool> visible;
  std::map<int, std::u16string> labels;              // new texts of labels
  std::map<int, std::vector<std::u16string>> lists;  // new entries of lists
};

// An apply step that refused: the message box to show, and the control that gets back `restore`
// (when `restoreText`) and the focus. The dialog stays open.
struct DialogRefusal {
  MessageKind kind = MessageKind::kWarning;
  std::u16string text;
  int control = 0;
  bool restoreText = true;
  std::u16string restore;
};

// A settings file the dialog could not write or delete (`result` not 0): an error box with the
// result, the system error and the file's path, and the focus on `control`. The dialog stays
// open, so that what the user typed is neither lost nor taken for saved.
std::optional<DialogRefusal> FileWriteRefused(int result, uint32_t error,
                                              const std::u16string& path, int control);

// The minutes typed into an interval field (digits only), or -1 when they are no number within
// low..high.
int IntervalTyped(std::u16string_view text, int low, int high);
// The refusal of such an interval: the message names the range, the field gets back `restore`
// (what it held when the dialog opened) and the focus. An interval is never stored as another
// value than the one the user saw typed.
DialogRefusal IntervalRefusal(int control, int low, int high, std::u16string restore);

// Sets every id of `ids` enabled (or greyed) in `states`.
void SetEnabled(ControlStates& states, std::initializer_list<int> ids, bool enabled);

}  // namespace kestrin
