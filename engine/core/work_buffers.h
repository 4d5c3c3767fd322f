#pragma once
// The engine's large work areas, taken once at start and given back at the end: the device table
// (with each device's text pool), the list work area for the rewrites of the stored lists, the SNMP
// poller's arena and the text pool of the service-banner files. The reachability probes keep their
// address lists apart (engine/core/ping_lists.h), each as long as its count of entries.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrin {

inline constexpr size_t kListWorkAreaBytes = size_t{8} << 20;
inline constexpr size_t kPollerArenaBytes = size_t{8} << 20;
inline constexpr size_t kBannerPoolBytes = size_t{1} << 20;

extern std::span<uint8_t> ListWorkArea;
extern std::span<uint8_t> PollerArena;
extern std::span<uint8_t> BannerPool;

// Takes all four areas; false (and nothing kept) when any cannot be had.
bool WorkBuffersAllocate();
void WorkBuffersFree();

}  // namespace kestrin
