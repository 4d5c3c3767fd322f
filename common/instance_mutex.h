#pragma once
// The programs' single-instance mutexes. Each program holds its own for its whole life; the other
// program tests it to learn whether that program runs (the manager every 5 seconds, the engine
// before it answers). Both live in the run folder as "<name>.lock".

#include <cstdint>
#include <string_view>

#include "platform/named_mutex.h"

namespace kestrin {

inline constexpr char kEngineMutexName[] = "HoldvaneMultexQX";   // one engine per machine
inline constexpr char kManagerMutexName[] = "TarqMainMultexQX";  // one manager per machine

// Takes the named mutex for this program, making the run folder when it is missing. Returns 0
// when taken (`mutex` then holds it), kErrorAlreadyExists (183) when another instance holds it,
// or another Windows error.
uint32_t InstanceMutexCreate(std::string_view name, platform::NamedMutex& mutex);

// 1 when some process holds the named mutex, else 0. Takes nothing. When the test cannot be made
// (the lock file cannot be read) the result is 0 and the Windows error goes to *errOut; otherwise
// *errOut is 0.
int InstanceMutexExists(std::string_view name, uint32_t* errOut);

}  // namespace kestrin
