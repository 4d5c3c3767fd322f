#pragma once
// The history-deletion dialog's core: how long the engine keeps the search history, in years
// (deleted in a chosen month) or in months, kept in hist_dele.ctl (common/history_delete.h).

#include "common/history_delete.h"
#include "common/path_arg.h"
#include "manager/dialogs/dialog_form.h"

namespace kestrin {

enum HistoryDeleteControl : int {
  kHistBasis = 1101,     // list: 0 "年" (years), 1 "月" (months)
  kHistBackup = 1102,    // radio: back up the deleted data (always greyed)
  kHistNoBackup = 1103,  // radio: do not
  kHistYears = 1105,     // edit with its up-down 1106, 1..5
  kHistYearsUpDown = 1106,
  kHistMonths = 1107,  // edit with its up-down 1108, 6..18
  kHistMonthsUpDown = 1108,
  kHistMonth = 1109,  // list "01".."12": the deletion month (years basis)
  kHistYearsLabel = 561,
  kHistMonthsLabel = 562,
  kHistYearsUnit = 563,
  kHistMonthsUnit = 564,
  kHistMonthLabel = 565,
  kHistBackupLabel = 566,
};

inline constexpr int kHistBasisYears = 0;
inline constexpr int kHistBasisMonths = 1;

struct HistoryDeleteForm {
  HistoryDeleteRecord record{};  // as read; bytes 6..79 are written back as they were
  int shownBasis = kHistBasisYears;
};

// Reads the file into a zeroed record (a missing or unreadable file leaves it zero) and fills the
// controls.
void HistoryDeleteLoad(const PathArg& path, HistoryDeleteForm& form, DialogValues& values);

// The entries of the two lists.
ControlStates HistoryDeleteLists();

// The period fields of the basis shown, and the deletion month only with the years basis.
ControlStates HistoryDeleteStates(const HistoryDeleteForm& form);

// A choice of the basis list that differs from the basis shown: the new basis's period starts at
// its least (1 year, 6 months). Returns whether the basis changed.
bool HistoryDeleteBasisChange(HistoryDeleteForm& form, DialogValues& values);

// Stores the controls into form.record; a period outside its range becomes its least.
void HistoryDeleteApply(HistoryDeleteForm& form, const DialogValues& values);

int HistoryDeleteSave(const PathArg& path, const HistoryDeleteForm& form, uint32_t* errOut);

}  // namespace kestrin
