#pragma once
// The engine's ICMP echo probes. Requests go out back to back, paced only by the burst size and
// pause of the settings (bytes 53 and 54); each request's completion (answered or timed out)
// runs on the sending thread while it polls, so the marks need no lock. All of them run on the
// search thread under DataLock.
//
//   StoredAddressPing  every address of device_list.all, into StoredPingList
//   IcmpRangePing      every host address of a virtual hub's range, into RangePingList
//   Icmp_Scanner1      every device of the table with an address that was not pinged yet

#include <cstddef>
#include <cstdint>

namespace kestrin {

// Results of IcmpListPing, IcmpRangePing and Icmp_Scanner1.
inline constexpr int kIcmpAllCompleted = 0;
inline constexpr int kIcmpOpenFailed = 1;
inline constexpr int kIcmpCompletionsMissing = 2;

// Each request carries 4 zero bytes and waits 1,000 ms for its reply.
inline constexpr size_t kIcmpEchoDataBytes = 4;
inline constexpr int kIcmpEchoTimeoutMs = 1000;

// Pings every address of device_list.all (installation folder) that is neither 0 nor
// 255.255.255.255 and leaves the answers in StoredPingList. *pingedCount receives the number of
// list entries. Returns IcmpListPing's result, 0 when the file holds no whole record or no
// address worth pinging, or the file's negative read code when it cannot be read (kLibBadArgument,
// with nothing pinged, when it is longer than kDeviceListMaxBytes).
int StoredAddressPing(int* pingedCount);

// Pings the first `count` entries of StoredPingList and sets their sent and answer states.
int IcmpListPing(int count);

// Pings every host-order address from `firstHost` up to, not including, `endHost`, except the
// addresses of registered hubs; RangePingList receives one entry per address pinged.
int IcmpRangePing(uint32_t firstHost, uint32_t endHost);

// Pings every device of the table that has an address, has not been pinged and is not excluded;
// answering devices become alive and found by ICMP. Logs a failure unless the search was aborted.
int Icmp_Scanner1();

// The completion routines: run once per request, with whether an echo reply came back.
void IcmpEchoApc1(size_t deviceIndex, bool answered);  // Icmp_Scanner1: the device table
void IcmpEchoApc2(size_t entryIndex, bool answered);   // IcmpListPing: StoredPingList
void IcmpEchoApc3(size_t entryIndex, bool answered);   // IcmpRangePing: RangePingList

}  // namespace kestrin
