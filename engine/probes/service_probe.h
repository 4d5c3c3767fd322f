#pragma once
// The TCP phases of a search, each run by the probe workers of engine/core/probe_workers.h:
//
//   ServiceProbeScan  connects to the enabled service ports of every alive device, marks the
//                     ports that accept, and keeps its FTP greeting and HTTP answer headers in
//                     the device's service-answer files
//   UnixBannerScan    reads the telnet login banner of the devices the search marked and makes
//                     the device UNIX when the banner names one
//   PrinterPortProbe  makes printers of the SNMP-answering devices that accept a connection on a
//                     printing port (9100, 515, 631); on the search thread, one device at a time
//
// All run under the search's DataLock; a worker writes only its own devices.

#include <cstdint>

#include "engine/core/device_table.h"

namespace kestrin {

// Service slots whose answer a device keeps (DeviceEntry::tcpResults); the settings hold 16, of
// which the manager uses the first five (FTP, telnet, SMTP, POP3, HTTP).
inline constexpr int kServiceSlotsKept = 8;
inline constexpr int kTelnetSlot = 1;
inline constexpr uint16_t kFtpPort = 21;
inline constexpr uint16_t kHttpPort = 80;
// Receive buffer of one probe.
inline constexpr size_t kServiceProbeBufferBytes = 2048;

// Results of PrinterPortProbe.
inline constexpr int kPrinterFound = 0;
inline constexpr int kPrinterNoneFound = 1;
inline constexpr int kPrinterNoneProbed = 99;

// Probes the devices that have an address, are not excluded, are alive and are neither printers
// nor UPSes. Returns 0.
int ServiceProbeScan();
// Worker k of ServiceProbeScan: every enabled slot 0..7 with a port, on each of its devices.
void ServiceProbe_Thread(int worker);
// One device: connect mode on every port but 21 (greeting) and 80 (HEAD).
void ServiceProbeDevice(DeviceEntry& device);

// Probes the devices that have an address, are not excluded, carry the UNIX-banner selection
// mark, are none of printer, UPS or type 11, and are not Windows unless Samba. Returns 0.
int UnixBannerScan();
void UnixBanner_Thread(int worker);
// One device: the telnet banner on the port of slot 1; "LINUX", "SUNOS", "AIX", "HP-UX" in it
// make the device UNIX of that kind.
void UnixBannerDevice(DeviceEntry& device);

// Returns kPrinterNoneProbed, kPrinterFound or kPrinterNoneFound.
int PrinterPortProbe();

}  // namespace kestrin
