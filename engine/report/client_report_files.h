#pragma once
// The files in which the engine keeps the client disk reports: a folder per client host in the
// Smart folder, named by the host's MAC text, and in it a folder per drive, named by the drive.
//
// The Smart folder and everything in it may be changed by any member of the group "kestrin",
// while the engine writes there as root. Every folder is therefore made and every file written
// through the shared-file layer: a symbolic link on the way is refused, a name that is a link, a
// FIFO, a folder or a second name of another file is never opened or followed, and a replaced
// file is swapped in whole by a rename.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrin {

// Files of a host folder.
inline constexpr char kSmartPostTimeFile[] = "Smart_Post.time";       // time of receipt, replaced
inline constexpr char kSmartPostInfoFile[] = "Smart_Post.info";       // host fields, replaced
inline constexpr char kSmartDriveListFile[] = "Smart_Hddl.info";      // drive names and states
inline constexpr char kSmartPrinterFile[] = "Smart_Prin.list";        // part 6, replaced
inline constexpr char kSmartExtraFile[] = "Smart_Etc1.info";          // part 7, replaced
inline constexpr char kSmartStatusHistoryFile[] = "Smart_Hist.list";  // status lines, appended

// Files of a drive folder. An attribute's file is "Attribute%02X.txt" with its id.
inline constexpr char kSmartAttributePrefix[] = "Attribute";
inline constexpr char kSmartAttributeSuffix[] = ".txt";
inline constexpr char kSmartTemperatureFile[] = "Temperature.txt";
inline constexpr char kSmartDataHistoryFile[] = "Smart_Data.hist";
inline constexpr char kSmartDataLatestFile[] = "Smart_Data.lows";
inline constexpr char kSmartStatusLatestFile[] = "Smart_Data.nows";
inline constexpr char kSmartUsageHistoryFile[] = "Smart_drive.hist";
inline constexpr char kSmartUsageLatestFile[] = "Smart_drive.nows";
inline constexpr char kSmartUsageTextFile[] = "Smart_drive.char";

// "<folder>/<name>", the name given in code page 932.
std::u16string ClientPathJoin(const std::u16string& folder, std::string_view name);

// Makes the folder when it is missing. False when it could not be made (something else that is
// not a folder may stand at its name; the writes into it then fail on their own).
bool ClientFolderMake(const std::u16string& folder);

// Replaces the whole file `name` in `folder` with `bytes`. False when it could not be written.
bool ClientFileReplace(const std::u16string& folder, std::string_view name, std::string_view bytes);

// Appends `bytes` at the exact end of the file, which is made when missing.
bool ClientFileAppend(const std::u16string& folder, std::string_view name, std::string_view bytes);

// Appends one record of `size` bytes after the last whole record of the file (a record cut short
// by an earlier failure is written over), making the file when missing.
bool ClientRecordAppend(const std::u16string& folder, std::string_view name, const void* record,
                        size_t size);

}  // namespace kestrin
