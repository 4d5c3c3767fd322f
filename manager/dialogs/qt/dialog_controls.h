#pragma once
// The widgets of a dialog by their control ids, and the copy between them and the core's
// DialogValues and ControlStates (manager/dialogs/dialog_form.h).
//
// Line edits, plain-text edits and spin boxes carry texts (labels show one that is written); check
// boxes and radio buttons carry checks; combo boxes carry choices. Labels and buttons take new
// texts from ControlStates::labels, combo boxes new entries from ControlStates::lists.

#include <QWidget>
#include <map>

#include "manager/dialogs/dialog_form.h"

namespace kestrin {

class DialogControls {
 public:
  // Names `widget` by `id`; one widget may carry two ids (an edit and its up-down).
  void Add(int id, QWidget* widget);
  QWidget* Widget(int id) const;

  // Copies every named widget's value into `values`.
  void Read(DialogValues& values) const;
  DialogValues Values() const;
  // Sets the widgets that `values` names, without emitting their change signals.
  void Write(const DialogValues& values);
  // Enables, shows, retitles and refills as `states` says.
  void Apply(const ControlStates& states);
  // Gives the keyboard focus to a control and selects its text.
  void Focus(int id) const;

 private:
  std::map<int, QWidget*> widgets_;
};

// A UTF-16 text as a QString.
QString DialogText(std::u16string_view text);

}  // namespace kestrin
