#pragma once
// The manager's settings at start and at exit, in the parts that need no window: loading the
// settings record (with the first start and the recovery from a damaged file), the defaults of
// the history-deletion and mail-environment files, the view files with their clamps, and the
// save of all three files at exit.

#include <cstdint>
#include <string>

#include "common/control_record.h"
#include "common/view_files.h"

namespace kestrin {

// The folders the settings live in (UTF-16 paths).
struct SettingsFolders {
  std::u16string install;         // InstallLocation
  std::u16string project;         // ProjectLocation
  std::u16string applicationLog;  // ApplicationLog
};

// What LoadEnvironment found besides the records it fills.
struct EnvironmentLoadResult {
  int layoutRead = 0;           // the result of reading KestrinShow.ctl (0: read)
  bool recordCreated = false;   // first start: the defaults were written
  bool recordReset = false;     // the file was damaged: kept as ".bad", stored data reset
  bool engineNotified = false;  // the running engine was told of the new record
  bool newDeviceHighlight = false;
  bool newDeviceRedText = false;
};

// Loads the view files and the settings record at start.
//
// A missing KestrinBase.ctl is a first start: the defaults are written and, when the engine runs
// (`enginePresent`), it is told so. A file of the wrong size is kept aside as
// "KestrinBase.ctl.bad", the stored search results are reset and the defaults written. Any other
// failure to read the record ends the load with its negative code and changes nothing on disk. A
// record whose site name is empty is repaired and rewritten. hist_dele.ctl and alert_env.ctl get
// their defaults when they are missing (or too short to hold their settings).
//
// `record` ends with the record in force; `layout` and `view` with the stored view files, their
// defaults and clamps applied. Returns 0, or the negative code of reading or writing the record.
int LoadEnvironment(const SettingsFolders& folders, bool enginePresent, ControlRecord& record,
                    WindowLayoutRecord& layout, ViewStateBlock& view, EnvironmentLoadResult& result,
                    uint32_t* errOut);

// Resets the stored search results after a damaged settings file: deletes the device and alert
// lists, the search logs and reports, the hubs' state files, the registration histories and the
// mail environment; creates the folders of the two default groups and registers them in
// groups_list.reg; writes the default record (sealed, `now` as its time) and leaves it in
// `record`. Every step runs even after one failed; returns 0 or the code of the first failure
// (a file that was there and could not be deleted, a folder that could not be emptied or made, the
// history or the record that could not be written), with its Windows error in *errOut.
int DamagedSettingsReset(const SettingsFolders& folders, ControlRecord& record, uint32_t now,
                         uint32_t* errOut);

// Saves the three files at exit: the splitters are kept inside the window's normal size (and the
// corrected values go back into `view`), the sort columns are validated, then KestrinShow.ctl,
// KestrinView.ctl and KestrinBase.ctl are written whole. The settings record is written as it is
// held, without a new seal. Returns the result of the last write.
int SaveViewFiles(const SettingsFolders& folders, const ControlRecord& record, ViewStateBlock& view,
                  const WindowPlacementRecord& placement,
                  const uint16_t (&columnWidths)[kLayoutLists][kLayoutColumns]);

}  // namespace kestrin
