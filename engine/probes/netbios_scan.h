#pragma once
// The NetBIOS node-status phase of a search: every candidate device is asked for its name table
// on UDP port 137. An answer makes the device alive, gives its computer name and workgroup,
// sometimes its MAC, and makes it a NetBIOS host. Queries go out back to back, paced by the
// burst size and pause of the settings (bytes 53 and 54); answers are read while sending and
// during a drain of at most 4,000 ms. Runs on the search thread under DataLock, with one
// non-blocking socket that lives for the phase.
//
// A device that refuses the datagram is alive without NetBIOS. The socket learns of refusals
// through its error queue (IP_RECVERR): only an ICMP port-unreachable sent by the device itself
// counts, so a host-unreachable that this host reports for an address nobody holds does not.
// An answer counts for a device only when it comes from the device's address and carries the
// device's transaction id.

#include <cstdint>

#include "engine/core/device_table.h"
#include "platform/unique_fd.h"

namespace kestrin {

// The NetBIOS answer mark of a device (ProbeAnswerMark(device, kProbeNetbios)).
inline constexpr uint8_t kNbtNoAnswer = 0;    // sent, nothing came
inline constexpr uint8_t kNbtAnswered = 1;    // a valid node-status answer
inline constexpr uint8_t kNbtSendFailed = 2;  // sending the query failed
inline constexpr uint8_t kNbtWaitFailed = 3;  // waiting until the socket could send failed
inline constexpr uint8_t kNbtRefused = 4;     // port unreachable: alive, no NetBIOS
inline constexpr uint8_t kNbtBadAnswer = 5;   // short, not positive, not one answer, not NBSTAT
inline constexpr uint8_t kNbtNoName = 6;      // no active name of suffix 0
inline constexpr uint8_t kNbtPingedOnly = 7;  // no answer, but the device answered the ping

// Results of NBT1_Scanner.
inline constexpr int kNbtScanDone = 0;
inline constexpr int kNbtScanSocketFailed = 1;
inline constexpr int kNbtScanNetworkDown = 2;  // every query failed with a network-down error

// The drain after the last query: at most 400 turns of 10 ms, ended after 4,000 ms.
inline constexpr int kNbtDrainMaxTurns = 400;
inline constexpr int kNbtDrainTurnMs = 10;
inline constexpr int kNbtDrainMaxMs = 4000;
// Receive and send buffers of the socket.
inline constexpr int kNbtSocketBufferBytes = 131072;

// Runs the phase over the devices of the table that have an address, are not excluded and are
// neither printers, network hardware nor UPSes. Logs a result other than 0.
int NBT1_Scanner();

// The socket of the phase: UDP, SO_REUSEADDR, both buffers of 131,072 bytes, non-blocking, with
// its error queue on. Returns 0, or 1 socket, 2 SO_REUSEADDR, 3 receive buffer, 4 send buffer
// failed; *errOut receives the socket error.
int NbtSocketOpen(platform::UniqueFd& socket, uint32_t* errOut);

// Sends the query to port 137 of the device. Returns 0 sent; 1 waiting until the socket could
// send failed (answer mark 3); 2 the send failed (answer mark 2). *errOut receives the socket
// error of a failure.
int NbtQuerySend(int socket, DeviceEntry& device, uint32_t* errOut);

// Waits for the socket to become readable (mask 1; an error waiting in its queue counts) or
// writable (mask 2) for at most timeoutMs (-1 none). Returns 1 an event came, 0 time-out, -1 the
// wait failed.
inline constexpr int kNbtEventRead = 1;
inline constexpr int kNbtEventWrite = 2;
int NbtEventWait(int socket, int mask, int timeoutMs);

// Reads one datagram, or one entry of the socket's error queue, and applies it to the device it
// belongs to. Returns 0 parsed (answer mark 1); 1 a receive error (a refusal by a device gives it
// answer mark 4); 2 no device for the sender; 3 too short, 4 not a positive authoritative answer,
// 5 not one answer, 6 not NBSTAT/IN (answer mark 5 for each); 7 no active name of suffix 0
// (answer mark 6).
int NbtReplyParse(int socket);

}  // namespace kestrin
