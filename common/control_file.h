#pragma once
// KestrinBase.ctl, the settings record's file: read whole with the damage rule that both
// programs follow at start, and written whole through the atomic replace.
//
// Only a missing file means a first start. A file that was read but has any size other than the
// record's is damaged: it is moved aside under the ".bad" suffix, so that the reset that follows
// loses nothing an administrator might want back. The size is judged and the file moved while the
// writers' lock is held, so a record the other program writes meanwhile is never moved aside.
// Any other failure to read it (access denied, anything but a regular file at the name, a writer
// busy past the retries) is reported, and nothing is reset or moved. A file this program may read
// but not write is used when it is whole; when it is not, that is access denied (-43).

#include <cstdint>

#include "common/control_record.h"
#include "common/path_arg.h"

namespace kestrin {

inline constexpr int kControlFileLoaded = 0;
inline constexpr int kControlFileMissing = 1;
inline constexpr int kControlFileDamaged = 2;

// Reads the file at `path` into record. Returns kControlFileLoaded (record replaced, its counts
// clamped to their tables), kControlFileMissing or kControlFileDamaged (record untouched; a
// damaged file now lies at path + ".bad"), or the negative code of the read (or of the move aside,
// which then leaves the file where it was) with the Windows error in errOut.
int ControlFileLoad(const PathArg& path, ControlRecord& record, uint32_t* errOut);

// Tests only: called once a file is judged damaged, before it is moved, with the lock held.
void SetControlFileDamagedHookForTest(void (*hook)());

// Writes the record whole, replacing the file atomically. The record holds the Active Directory
// password, so the file keeps no rights for others. Returns 0 or the write's negative code.
int ControlFileWrite(const PathArg& path, const ControlRecord& record, uint32_t* errOut);

// Writes the timer's next search time (seconds since 2000) into the file, and nothing else of it:
// holding the writers' lock, the file is judged whole and only its four bytes of the next time
// are rewritten in place. A record the manager just saved keeps every other change; those bytes
// lie outside the sealed range, so the record's CRC stays valid. A missing file is not created.
// Returns 0, kLibShortRead (-53) for a file that is not a whole record (left as it is), or the
// negative code of the open or the write.
int ControlFileTimerWrite(const PathArg& path, uint32_t nextTimerSearch, uint32_t* errOut);

}  // namespace kestrin
