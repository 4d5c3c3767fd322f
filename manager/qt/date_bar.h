#pragma once
// The date bar at the right of the toolbar row: the day of the history views in a date picker
// with its four step buttons, and the two check boxes of the name comparison and the list date
// (manager/window/date_bar.h). Its controls are placed by the main window's layout.

#include <QObject>
#include <array>
#include <functional>

#include "manager/window/frame_layout.h"

class QCheckBox;
class QDateEdit;
class QToolButton;
class QWidget;

namespace kestrin {

struct Manager;

class DateBar : public QObject {
 public:
  DateBar(Manager& manager, QWidget* parent);

  void Place(const FrameGeometry& frame);
  void SetVisible(bool visible);

  QCheckBox* CaseBox() const { return caseBox_; }
  QCheckBox* UpdateDateBox() const { return updateDateBox_; }
  QDateEdit* Picker() const { return picker_; }
  // The step buttons, by their order: one day back, one month back, one month on, one day on.
  QToolButton* StepButton(int index) const { return steps_[static_cast<size_t>(index)]; }

  // Set by the main window: the list date changed, so the date columns take this title.
  std::function<void(const QString&)> onDateColumnTitle;

 private:
  void Step(int button);

  Manager& manager_;
  QCheckBox* caseBox_;
  QCheckBox* updateDateBox_;
  QDateEdit* picker_;
  std::array<QToolButton*, 4> steps_{};
};

}  // namespace kestrin
