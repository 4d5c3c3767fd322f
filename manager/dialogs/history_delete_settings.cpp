#include "manager/dialogs/history_delete_settings.h"

#include <cstdio>
#include <cstring>

#include "common/number_text.h"
#include "common/settings_files.h"

namespace kestrin {
namespace {

constexpr int kMinYears = 1;
constexpr int kMaxYears = 5;
constexpr int kMinMonths = 6;
constexpr int kMaxMonths = 18;

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Two decimal digits of a value 0..99 (a value outside is taken modulo 100, a negative one as 0).
void TwoDigits(char (&field)[2], int value) {
  const unsigned digits = static_cast<unsigned>(value < 0 ? 0 : value) % 100u;
  field[0] = static_cast<char>('0' + digits / 10);
  field[1] = static_cast<char>('0' + digits % 10);
}

}  // namespace

void HistoryDeleteLoad(const PathArg& path, HistoryDeleteForm& form, DialogValues& values) {
  std::memset(&form.record, 0, sizeof form.record);
  uint32_t got = 0;
  uint32_t error = 0;
  if (SettingsFileReadPrefix(path, &form.record, sizeof form.record, &got, &error) != 0) {
    std::memset(&form.record, 0, sizeof form.record);
  }
  const HistoryDeleteRecord& record = form.record;
  form.shownBasis = record.basis == '2' ? kHistBasisYears : kHistBasisMonths;
  values.choices[kHistBasis] = form.shownBasis;
  const char month[3] = {record.month[0], record.month[1], '\0'};
  const int monthNumber = ParseDecimalA(month, 2);
  values.choices[kHistMonth] = monthNumber >= 1 && monthNumber <= 12 ? monthNumber - 1 : -1;
  values.checks[kHistBackup] = record.backup == '1';
  values.checks[kHistNoBackup] = record.backup != '1';
  if (form.shownBasis == kHistBasisYears) {
    values.texts[kHistYears] = Ascii(std::string_view(&record.period[1], record.period[1] ? 1 : 0));
  } else {
    values.texts[kHistMonths] = Ascii(std::string_view(record.period, strnlen(record.period, 2)));
  }
}

ControlStates HistoryDeleteLists() {
  ControlStates states;
  states.lists[kHistBasis] = {u"年", u"月"};
  std::vector<std::u16string>& months = states.lists[kHistMonth];
  for (int month = 1; month <= 12; ++month) {
    char text[3];
    std::snprintf(text, sizeof text, "%02d", month);
    months.push_back(Ascii(text));
  }
  return states;
}

ControlStates HistoryDeleteStates(const HistoryDeleteForm& form) {
  ControlStates states;
  const bool years = form.shownBasis == kHistBasisYears;
  for (int id : {kHistYearsLabel, kHistYears, kHistYearsUpDown, kHistYearsUnit}) {
    states.visible[id] = years;
  }
  for (int id : {kHistMonthsLabel, kHistMonths, kHistMonthsUpDown, kHistMonthsUnit}) {
    states.visible[id] = !years;
  }
  SetEnabled(states, {kHistMonthLabel, kHistMonth}, years);
  SetEnabled(states, {kHistBackup, kHistNoBackup, kHistBackupLabel}, false);
  return states;
}

bool HistoryDeleteBasisChange(HistoryDeleteForm& form, DialogValues& values) {
  const int chosen = values.Choice(kHistBasis);
  if (chosen < 0 || chosen == form.shownBasis) return false;
  form.shownBasis = chosen;
  if (chosen == kHistBasisMonths) {
    values.texts[kHistMonths] = u"6";
  } else {
    values.texts[kHistYears] = u"1";
  }
  return true;
}

void HistoryDeleteApply(HistoryDeleteForm& form, const DialogValues& values) {
  HistoryDeleteRecord& record = form.record;
  int period = 0;
  if (form.shownBasis == kHistBasisMonths) {
    record.basis = '1';
    period = ParseDecimalW(values.Text(kHistMonths).c_str(), 2);
    if (period < kMinMonths || period > kMaxMonths) period = kMinMonths;
  } else {
    record.basis = '2';
    period = ParseDecimalW(values.Text(kHistYears).c_str(), 1);
    if (period < kMinYears || period > kMaxYears) period = kMinYears;
  }
  record.backup = values.Checked(kHistBackup) ? '1' : '0';
  TwoDigits(record.period, period);
  const int month = values.Choice(kHistMonth);
  TwoDigits(record.month, month >= 0 && month < 12 ? month + 1 : 1);
}

int HistoryDeleteSave(const PathArg& path, const HistoryDeleteForm& form, uint32_t* errOut) {
  return HistoryDeleteWrite(path, form.record, errOut);
}

}  // namespace kestrin
