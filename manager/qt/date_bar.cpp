#include "manager/qt/date_bar.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QToolButton>

#include "manager/manager.h"
#include "manager/window/date_bar.h"

namespace kestrin {
namespace {

QString Text(const char16_t* text) { return QString::fromStdU16String(text); }

QRect Rect(const ScreenRect& r) { return QRect(r.left, r.top, r.width, r.height); }

constexpr struct {
  int id;
  const char* text;
  const char16_t* tip;
} kSteps[4] = {
    {kDateDayBack, "<", u"１日前"},
    {kDateMonthBack, "<<", u"１ヵ月前"},
    {kDateMonthForward, ">>", u"１ヵ月先"},
    {kDateDayForward, ">", u"１日先"},
};

}  // namespace

DateBar::DateBar(Manager& manager, QWidget* parent)
    : QObject(parent),
      manager_(manager),
      caseBox_(new QCheckBox(Text(u"大文字と小文字を区別"), parent)),
      updateDateBox_(new QCheckBox(Text(u"更新日付を採用"), parent)),
      picker_(new QDateEdit(parent)) {
  caseBox_->setChecked(manager.record.nameCompare == '0');
  updateDateBox_->setChecked(manager.record.listDate == '1');
  const StampRecordW& day = manager.dateFilter;
  picker_->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
  picker_->setCalendarPopup(true);
  picker_->setDate(QDate(day.year, day.month, day.day));
  for (size_t i = 0; i < steps_.size(); ++i) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromLatin1(kSteps[i].text));
    button->setToolTip(Text(kSteps[i].tip));
    steps_[i] = button;
    const int id = kSteps[i].id;
    connect(button, &QToolButton::clicked, this, [this, id] { Step(id); });
  }

  connect(caseBox_, &QCheckBox::toggled, this,
          [this](bool ticked) { DateBarCaseBoxChanged(manager_, ticked); });
  connect(updateDateBox_, &QCheckBox::toggled, this, [this](bool ticked) {
    if (DateBarUpdateDateBoxChanged(manager_, ticked) && onDateColumnTitle) {
      onDateColumnTitle(QString::fromStdU16String(DateColumnTitle(manager_.record)));
    }
  });
  connect(picker_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    DateBarDateChanged(manager_, date.year(), date.month(), date.day());
  });
}

void DateBar::Place(const FrameGeometry& frame) {
  caseBox_->setGeometry(Rect(frame.caseBox));
  updateDateBox_->setGeometry(Rect(frame.updateDateBox));
  picker_->setGeometry(Rect(frame.datePicker));
  for (size_t i = 0; i < steps_.size(); ++i) steps_[i]->setGeometry(Rect(frame.stepButtons[i]));
}

void DateBar::SetVisible(bool visible) {
  caseBox_->setVisible(visible);
  updateDateBox_->setVisible(visible);
  picker_->setVisible(visible);
  for (QToolButton* button : steps_) button->setVisible(visible);
}

void DateBar::Step(int button) {
  const QDate shown = picker_->date();
  StampRecordW date{};
  date.year = static_cast<uint16_t>(shown.year());
  date.month = static_cast<uint16_t>(shown.month());
  date.day = static_cast<uint16_t>(shown.day());
  if (StampNormalizeW(kStampTextFromFields, &date) != 0 || !DateStepApply(date, button)) return;
  // The picker's change is the date bar's change: the core takes it from there.
  picker_->setDate(QDate(date.year, date.month, date.day));
}

}  // namespace kestrin
