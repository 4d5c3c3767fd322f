#pragma once
// What the engine tells the manager of probes that cannot do their work, so that a search that
// lost part of its work never reads as a normal one:
//   - the rights its probes need that the engine lacks (an engine started as an ordinary user):
//     logged at start and carried by its ready notice "R1" and its answers to "I1";
//   - the phases of a search that failed as a whole (their socket or session could not be
//     opened), and the storing of its data when a file of it could not be written: logged at the
//     search's end, carried by its end notice ("S5M0" / "S5T0"), and the search log line ends with
//     kScanLogPhaseFailed instead of "N";
//   - its new-alert mail, when the mail server did not take it: logged with the server's reply
//     and carried by the end notice (the search log line is written before the mail goes).
// Both travel as u32 bit sets in body bytes of MailslotMessage that are otherwise zero, so the
// notices keep their codes and every other byte.

#include <cstdint>

namespace kestrin {

// Rights missing at start: the u32 at byte 48 of "R1" and of the "I1" answers (body.ready).
inline constexpr uint32_t kRightIcmpEcho = 0x01;  // an ICMP echo socket (ping socket or raw)
inline constexpr uint32_t kRightArpFlush = 0x02;  // emptying the ARP cache (CAP_NET_ADMIN)

// Phases that failed: the end notice's u32 at byte 88 (MailslotMessage body.searchEnd).
inline constexpr uint32_t kPhaseHubPoll = 0x01;        // the hubs' SNMP session did not open
inline constexpr uint32_t kPhaseIcmp = 0x02;           // the ICMP echo socket did not open
inline constexpr uint32_t kPhaseNetbios = 0x04;        // NetBIOS socket failed, or network down
inline constexpr uint32_t kPhaseHostResources = 0x08;  // the host-resource poll's session
inline constexpr uint32_t kPhaseDataWrite = 0x10;     // a file of the search's data was not written
inline constexpr uint32_t kPhaseNewAlertMail = 0x20;  // its new-alert mail was not sent

}  // namespace kestrin
