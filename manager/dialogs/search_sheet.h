#pragma once
// The search-condition sheet: the site's search conditions (which search phases run, the timer
// search, the SNMP defaults, warning levels and notices) edited on three pages, with the two
// notification mail templates.
//
// The sheet works on a copy of the settings record. Each page is filled from the copy when it is
// first shown; on OK every page that was shown checks and stores its controls into the copy, in
// page order, and the first one that refuses keeps the sheet open. When the sheet ends accepted,
// the copy becomes the record in force, and the two mail templates and KestrinBase.ctl (sealed)
// are written, all three or none: a file that cannot be written is told, the ones written before
// it are put back as they were and the record in memory stays as it was; only once all three are
// written is the engine told with "S410" (it reads the file again and plans its timer search
// anew). A cancelled sheet changes nothing, on disk or in memory.
//
// Pages 2 and 3 only matter while the PING search runs: their tabs are greyed and refused while
// its box is unchecked, and when it is off at the end their options are stored as off.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/control_record.h"
#include "common/mail_template.h"
#include "manager/dialogs/dialog_form.h"

namespace kestrin {

struct Manager;

// The pages, in tab order.
inline constexpr int kSearchBasicPage = 0;
inline constexpr int kSearchOptionPage1 = 1;
inline constexpr int kSearchOptionPage2 = 2;
inline constexpr int kSearchSheetPages = 3;

// One page's controls: the values the user sees and the states the rules give them.
struct SheetPage {
  DialogValues values;
  ControlStates states;

  bool Checked(int id) const { return values.Checked(id); }
  bool Enabled(int id) const;  // a control no rule named is enabled
  const std::u16string& Text(int id) const { return values.Text(id); }
  int Selection(int id) const { return values.Choice(id); }
  int ItemCount(int id) const;

  void Check(int id, bool on) { values.checks[id] = on; }
  void Enable(int id, bool on) { states.enabled[id] = on; }
  void Enable(std::initializer_list<int> ids, bool on) { SetEnabled(states, ids, on); }
  void SetText(int id, std::u16string_view text) { values.texts[id] = std::u16string(text); }
  // New entries of a list; its choice is set apart (Select).
  void SetItems(int id, std::vector<std::u16string> items) { states.lists[id] = std::move(items); }
  void Select(int id, int index) { values.choices[id] = index; }
};

struct SearchSheet {
  ControlRecord copy{};           // what the pages read and write
  bool applied = false;           // a page accepted the OK
  bool pingSearchOff = false;     // the PING search box is unchecked
  uint8_t timerSearchAtOpen = 0;  // the copy's timer option when the sheet opened
  MailTemplate alertMail{};       // alert_mail1.ctl: mail on new alert devices
  MailTemplate changeMail{};      // alert_mail2.ctl: mail on configuration changes
  int basisSelection = 0;         // the timer basis whose interval list page 2 shows
  std::array<bool, kSearchSheetPages> pageShown{};
  std::array<SheetPage, kSearchSheetPages> pages;
};

// Opens the sheet: copies the record in force, loads the two mail templates (a missing or short
// file leaves its texts empty). The runner holds the modal flag (modal_dialog_scope.h).
void SearchSheetOpen(Manager& manager, SearchSheet& sheet);

// The user shows a page: the first time, it is filled from the copy.
void SearchSheetShowPage(SearchSheet& sheet, int page);

// Whether a tab is greyed, and a change to it refused.
bool SearchSheetTabGreyed(const SearchSheet& sheet, int page);

// The user acted on a control of a page (a box clicked, a list entry chosen): its rule changes
// what depends on it.
void SearchSheetCommand(SearchSheet& sheet, int page, int controlId);

// OK: every page shown checks and stores its controls, in page order. Returns -1 when all
// accepted, else the page that refused, with `refusal` saying why (its values already hold the
// texts in force again). `now` is the local time in seconds since 2000, from which the timer's
// first search is planned.
int SearchSheetApply(Manager& manager, SearchSheet& sheet, uint32_t now, DialogRefusal& refusal);

// Cancel: nothing is applied.
void SearchSheetCancel(SearchSheet& sheet);

// The sheet has ended. When a page accepted, the copy becomes the record in force and is saved,
// the engine is told and the templates are written; a new site name is the command's to show
// (manager/commands/command_handler.h). `now` as for SearchSheetApply.
void SearchSheetEnd(Manager& manager, SearchSheet& sheet, uint32_t now);

// The first search of the timer, in seconds since 2000 (local time), for a basis list index (0
// every N minutes, 1 every N hours, 2 an hour of the day) and an interval list index.
uint32_t TimerFirstSearch(int basisIndex, int intervalIndex, uint32_t now);

}  // namespace kestrin
