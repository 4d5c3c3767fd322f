#pragma once
// The manager's dialogs say while they are open that a modal dialog holds the screen
// (EngineLinkState::modalDialogFlag), so that the engine link does not open its progress dialog
// over them and the main window keeps its splitter cursors. A dialog opened from another dialog
// leaves the flag to its owner.

#include "manager/manager.h"

namespace kestrin {

// Sets the flag for its lifetime and clears it at the end, however the dialog ends.
class ModalDialogScope {
 public:
  explicit ModalDialogScope(Manager& manager) : link_(manager.link) {
    link_.modalDialogFlag = true;
  }
  ~ModalDialogScope() { link_.modalDialogFlag = false; }
  ModalDialogScope(const ModalDialogScope&) = delete;
  ModalDialogScope& operator=(const ModalDialogScope&) = delete;

 private:
  EngineLinkState& link_;
};

}  // namespace kestrin
