#pragma once
// The reset of all stored data: every search result and registration history is deleted and a
// fresh settings record with two empty groups is written.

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

}  // namespace kestrin
