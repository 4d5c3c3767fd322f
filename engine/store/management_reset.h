#pragma once
// The reset of all stored data: every search result and registration history is deleted and a
// fresh settings record with two empty groups is written.

#include <cstdint>

namespace kestrin {

// Why the reset runs.
inline constexpr int kResetSettingsMissing = 0;  // defaults over the record, CRC left 0
inline constexpr int kResetDevsMissing = 2;      // the record cleared first, then sealed

// Deletes the contents of the Base, Devs, Smart and ABCD folders, the device and alert lists, the
// search logs and reports, the registration histories and the mail settings; writes the defaults
// into EngineSettings (`now`: seconds since 2000) and the record to KestrinBase.ctl; creates the
// two default groups' folders and appends them to groups_list.reg. Every step is tried even after
// one failed. Returns 0, or the negative code of the first step that failed (a data folder that
// could not be emptied, a file that was there and could not be deleted, the settings write, a
// group folder or history record that could not be made), with its Windows error in *errOut.
int ManagementDataReset(uint32_t now, int mode, uint32_t* errOut = nullptr);

}  // namespace kestrin
