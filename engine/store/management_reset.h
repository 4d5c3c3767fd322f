#pragma once
// The reset of all stored data: every search result and registration history is deleted and a
// fresh settings record with two empty groups is written; and the first start in a new data
// folder where nothing was stored yet, which resets nothing.

#include <cstdint>
#include <string>

namespace kestrin {

// Why the reset runs.
inline constexpr int kResetSettingsMissing = 0;  // defaults over the record, CRC left 0
inline constexpr int kResetDevsMissing = 2;      // the record cleared first, then sealed

// The folder a reset for a new data folder sets the installation's stored data aside in: inside
// the folder the data came from, named after the reset's time ("before-reset.20191112103000", a
// further ".2", ".3" ... when that is taken).
inline constexpr char kSetAsidePrefix[] = "before-reset.";

// Where a reset set files aside, each folder empty when nothing was moved there.
struct ResetAside {
  std::u16string install;  // the settings record, the mail settings and the device list
  std::u16string log;      // the search logs and reports
};

// Deletes the contents of the Base, Devs, Smart and ABCD folders, the device and alert lists, the
// search logs and reports, the registration histories and the mail settings; writes the defaults
// into EngineSettings (`now`: seconds since 2000) and the record to KestrinBase.ctl; creates the
// two default groups' folders and appends them to groups_list.reg. Every step is tried even after
// one failed. Returns 0, or the negative code of the first step that failed (a data folder that
// could not be emptied, a file that was there and could not be deleted, the settings write, a
// group folder or history record that could not be made), with its Windows error in *errOut.
//
// The reset for a new data folder (kResetDevsMissing) deletes none of the installation's files:
// a data folder named by mistake must not cost the registrations for good. The settings record,
// the mail settings, the device list and the search logs and reports are first moved into a
// set-aside folder beside them (*aside says where), from which an administrator moves them back;
// when that fails nothing else is done, and the failure is returned.
int ManagementDataReset(uint32_t now, int mode, uint32_t* errOut = nullptr,
                        ResetAside* aside = nullptr);

// Whether the installation holds a search result: the device list, or a search log or report in
// the ApplicationLog folder. Where none was ever stored, a settings record beside a new data folder
// is that of a first start (the manager's first start writes one too, and may do so while the
// engine starts), not the record of another data folder. A name that cannot be looked at counts
// as a result.
bool SearchResultsStored();

// The first start in a new data folder while the settings record exists and no search result was
// ever stored: the data folder gets the folders and history records of the record's groups, as a
// reset gives it, and nothing is deleted or set aside; the settings record and the mail settings
// stay as they were written. Returns 0, or the negative code of the first step that failed, with
// its Windows error in *errOut.
int DataFolderFirstStart(uint32_t* errOut = nullptr);

}  // namespace kestrin
