#pragma once
// The library's result codes: 0 success, a positive value only where a function says so, and one
// negative code per failing step. The Windows error of the failing call goes to the caller's
// errOut word.

#include <cstdint>

namespace kestrin {

// Stores `value` in the caller's errOut word; a caller that passed no word (null) wants none.
inline void ErrOutStore(uint32_t* errOut, uint32_t value) {
  if (errOut != nullptr) *errOut = value;
}

// The first failure of a run of steps that all run even after one failed: its negative code and
// the Windows error that came with it.
struct FirstFailure {
  int code = 0;
  uint32_t error = 0;
  void Note(int result, uint32_t winError) {
    if (result < 0 && code == 0) {
      code = result;
      error = winError;
    }
  }
};

enum LibErrorCode : int {
  kLibSuccess = 0,
  kLibBadArgument = -8,        // size, index, count or mode outside its range
  kLibNullArgument = -9,       // null or unusable argument (record, path)
  kLibStampYear = -14,         // stamp year outside 1970..2100
  kLibStampMonth = -15,        // stamp month outside 1..12
  kLibStampDay = -16,          // stamp day outside 1..days of the month
  kLibStampHour = -17,         // stamp hour outside 0..23
  kLibStampMinute = -18,       // stamp minute outside 0..59
  kLibStampSecond = -19,       // stamp second outside 0..59
  kLibOpenPathLength = -41,    // open: path null, empty or 260 units or more
  kLibOpenInvalidName = -42,   // open: invalid name (123)
  kLibOpenAccessDenied = -43,  // open or query: access denied (5)
  kLibOpenFileExists = -44,    // open: the file exists, create-new (80)
  kLibOpenPathNotFound = -45,  // open or query: path not found (3)
  kLibOpenFileNotFound = -46,  // open or query: file not found (2)
  kLibOpenCreateFailed = -47,  // open: any other error while creating
  kLibOpenFailed = -48,        // open: any other error; tries used up on too many open files
  kLibOpenSharing = -49,       // open: tries used up on a sharing or lock violation
  kLibInvalidParameter = -51,  // open: invalid parameter (87); read, write, set end: denied (5)
  kLibReadFailed = -52,
  kLibShortRead = -53,
  kLibReadBeyondEnd = -54,  // the record to read starts beyond the end of the file
  kLibWriteFailed = -55,
  kLibDiskFull = -56,
  kLibShortWrite = -57,
  kLibWriteBeyondEnd = -58,  // the record to write starts beyond the end of the file
  kLibSeekFailed = -59,
  kLibSeekInvalid = -60,
  kLibSeekNegative = -61,
  kLibPositionFailed = -62,
  kLibSizeFailed = -63,
  kLibInvalidHandle = -64,
  kLibSetEndNegative = -65,          // absolute mode
  kLibSetEndNegativeRelative = -66,  // relative modes
  kLibSetEndFailed = -67,
  kLibDeleteFailed = -71,
  kLibDeleteSharing = -72,
  kLibFolderPathNotFound = -128,
  kLibFolderFailed = -130,
  kLibFolderAccessDenied = -132,
  kLibFolderExists = -133,
  kLibDaclRead = -841,
  kLibDaclBuild = -842,
  kLibDaclSet = -843,
};

}  // namespace kestrin
