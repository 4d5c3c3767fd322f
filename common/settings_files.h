#pragma once
// Names of the settings files that the engine and the manager share, and how a settings file's
// path and contents are reached. Each name is defined here once.
//
// In the installation folder (InstallLocation): the settings record, the manager's two view files,
// the mail environment, the two mail templates, the history-deletion and report settings and the
// path of the white-list file. In the data folder (ProjectLocation): the two registration
// histories. In its Devs folder: one ".mail.srv" per monitored device.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/path_arg.h"

namespace kestrin {

inline constexpr char kControlFileName[] = "KestrinBase.ctl";
// A settings record of the wrong size is moved aside under its name plus this suffix.
inline constexpr char kDamagedFileSuffix[] = ".bad";
inline constexpr char kLayoutFileName[] = "KestrinShow.ctl";
inline constexpr char kViewFileName[] = "KestrinView.ctl";
inline constexpr char kMailEnvFileName[] = "alert_env.ctl";
inline constexpr char kNewAlertMailFileName[] = "alert_mail1.ctl";
inline constexpr char kChangeMailFileName[] = "alert_mail2.ctl";
inline constexpr char kHistoryDeleteFileName[] = "hist_dele.ctl";
inline constexpr char kReportScheduleFileName[] = "report_post.env";
inline constexpr char kWhiteListPathFileName[] = "white.list";
inline constexpr char kGroupListFileName[] = "groups_list.reg";
inline constexpr char kSwitchListFileName[] = "switch_list.reg";
// Per-device mail settings: the device's MAC text plus this suffix, in the Devs folder.
inline constexpr char kDeviceMailSuffix[] = ".mail.srv";

// "<folder>/<name>" as a UTF-16 path for the record-file functions. The folder is 8-bit code
// page 932 or UTF-16 text; an unusable folder gives "", which those functions refuse with -41.
std::u16string SettingsFilePath(const PathArg& folder, std::string_view name);

// Reads the first bytes of a file, at most `capacity`, into buffer and stores their number in
// *got. A file shorter than capacity is not an error. Returns 0 or the open or read failure
// (-46 when the file does not exist).
int SettingsFileReadPrefix(const PathArg& path, void* buffer, uint32_t capacity, uint32_t* got,
                           uint32_t* errOut);

// Writes `size` bytes as the whole file, replacing it atomically (RecordFileWrite mode -2). The
// file is created without rights for others. Returns 0 or the write's negative code.
int SettingsFileWriteWhole(const PathArg& path, const void* data, uint32_t size, uint32_t* errOut);

// As SettingsFileWriteWhole, for a file that holds a password: the new file has no rights for
// others (also where an administrator gave them to the old one by hand) before the password is
// written, and its group is the shared group or has no rights either.
int SettingsFileWriteSecret(const PathArg& path, const void* data, uint32_t size, uint32_t* errOut);

// Deletes a settings file (a link at its name as the link itself; its folder reached without a
// link that others may have put on the way). Returns 0 (also when there was none, or no folder)
// or the Windows error.
uint32_t SettingsFileDelete(const PathArg& path);

// SettingsFileDelete as a library result: 0, -72 for a sharing violation, -71 for any other
// failure, with the Windows error in *errOut.
int SettingsFileDeleteResult(const PathArg& path, uint32_t* errOut);

}  // namespace kestrin
