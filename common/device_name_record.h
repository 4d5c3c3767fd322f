#pragma once
// DeviceNameRecord: "<MAC>.name.dev" in the Devs folder, one 600-byte record per device with its
// names, its monitoring settings and the states of its services. Little-endian; texts Shift_JIS,
// NUL-terminated inside their fields. Bytes no field names carry no meaning and stay as read.
//
// Three writers share each file: the engine's search (names, OS text, services text, server-
// information state) and white-list application (administrator name), the engine's server
// monitors (service states), and the manager's device dialogs (settings, communities,
// administrator name). Each owns its fields and must keep every other byte as it finds it. The
// engine's writers go through DeviceNameUpdate, which rereads the record, lets the writer change
// its fields and replaces the file whole, all under one lock of the process for these files, so
// that no writer of the engine undoes another's change.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/path_arg.h"
#include "platform/unique_fd.h"

namespace kestrin {

inline constexpr char kDeviceNameSuffix[] = ".name.dev";
inline constexpr uint32_t kDeviceNameRecordBytes = 600;

// Values of DeviceNameRecord::serverInfoState.
inline constexpr uint8_t kServerInfoAnswered = 1;
inline constexpr uint8_t kServerInfoKept = 2;  // kept once set
inline constexpr uint8_t kServerInfoNone = 9;

// Bits of DeviceNameRecord::serverFlags and hostResourceFlags, set by the device dialog and obeyed
// by the engine's server monitor.
inline constexpr uint8_t kServerRegistered = 0x01;
inline constexpr uint8_t kServerExtendedSearch = 0x02;
inline constexpr uint8_t kResourceCollect = 0x01;
inline constexpr uint8_t kResourceWarningCheck = 0x02;

#pragma pack(push, 1)
struct DeviceNameRecord {
  uint8_t collectTerminalInfo;  // manager: 1 / 0
  uint8_t collectSoftware;      // manager: 1 / 0
  uint8_t collectAntivirus;     // manager: 1 / 0
  uint8_t reserved3[2];
  uint8_t serverInfoState;  // search: kServerInfoAnswered / kServerInfoNone (kServerInfoKept stays)
  uint8_t reserved6;
  uint8_t serverOptionScan;   // manager: 1 / 0
  uint8_t securityCheck;      // manager: bit 7 verify shared folders; other bits kept
  uint8_t sharedFolderState;  // read by the manager's detail view
  uint8_t serverFlags;        // manager: bit 0 registered as a server, bit 1 extended search
  uint8_t hostResourceFlags;  // manager: bit 0 collect, bit 1 warning check, bit 2 levels set
  uint8_t dialogByte12;       // manager: set to 0 by the device dialog
  // manager: 1 when the device dialog left the device's services searched by the server monitor
  // (a server with extended search and the option scan on, and a service to probe), else 0; the
  // device detail lists the services' states only then
  uint8_t serviceSearch;
  uint8_t mailOnScanFailure;  // manager: 1 / 0
  uint8_t mailOnResource;     // manager: 1 / 0
  uint8_t reserved16[8];
  // manager: probe FTP, TELNET, SMTP, POP3, HTTP (1 / 0), one every second byte
  uint8_t probeFtp;
  uint8_t reserved25;
  uint8_t probeTelnet;
  uint8_t reserved27;
  uint8_t probeSmtp;
  uint8_t reserved29;
  uint8_t probePop3;
  uint8_t reserved31;
  uint8_t probeHttp;
  uint8_t reserved33;
  uint8_t probeUser[3];  // manager: user services 1..3
  uint8_t reserved37[3];
  // manager: the ports of FTP, TELNET, SMTP, POP3, HTTP, one every fourth byte
  uint16_t portFtp;
  uint8_t reserved42[2];
  uint16_t portTelnet;
  uint8_t reserved46[2];
  uint16_t portSmtp;
  uint8_t reserved50[2];
  uint16_t portPop3;
  uint8_t reserved54[2];
  uint16_t portHttp;
  uint8_t reserved58[2];
  uint16_t portUser[3];  // manager: user services 1..3 (0 none)
  uint8_t reserved66[6];
  // server monitor: 0 not yet probed, 1 running, 2 stopped; one every second byte
  uint8_t stateFtp;
  uint8_t reserved73;
  uint8_t stateTelnet;
  uint8_t reserved75;
  uint8_t stateSmtp;
  uint8_t reserved77;
  uint8_t statePop3;
  uint8_t reserved79;
  uint8_t stateHttp;
  uint8_t reserved81;
  uint8_t stateUser[3];
  uint8_t reserved85[3];
  uint8_t warnCpuPercent;      // manager
  uint8_t warnMemoryPercent;   // manager
  uint8_t warnStoragePercent;  // manager
  uint8_t warnFifth;           // manager
  uint16_t warnProcesses;      // manager
  uint8_t diskSizeUnit;        // manager: 2 = 1000 KB, 1 = 1024 KB
  uint8_t reserved95[30];
  uint8_t serverScanMinutes;    // manager: 5..254
  uint8_t resourceScanMinutes;  // manager: 5..250
  uint8_t byte127;              // manager: kept within 15..250
  char readCommunity[24];       // manager; empty = the site's default
  char writeCommunity[24];      // manager
  char servicesText[48];        // search: "DHCP,DNS,Ftp,Telnet,SMTP,POP3,Http" as set
  char administratorName[40];   // manager, white list, search
  char dnsName[48];             // search
  char netbiosName[16];         // search
  char workgroup[32];           // search
  uint8_t reserved360[8];
  char osText[32];             // search
  char vendor[80];             // search
  char userText[40];           // search (restored into the device by the merge)
  char systemDescription[80];  // search: the SNMP system description
};
#pragma pack(pop)
static_assert(sizeof(DeviceNameRecord) == kDeviceNameRecordBytes);
static_assert(offsetof(DeviceNameRecord, serverInfoState) == 5);
static_assert(offsetof(DeviceNameRecord, serverOptionScan) == 7);
static_assert(offsetof(DeviceNameRecord, serverFlags) == 10);
static_assert(offsetof(DeviceNameRecord, serviceSearch) == 13);
static_assert(offsetof(DeviceNameRecord, mailOnResource) == 15);
static_assert(offsetof(DeviceNameRecord, probeFtp) == 24);
static_assert(offsetof(DeviceNameRecord, probeHttp) == 32);
static_assert(offsetof(DeviceNameRecord, probeUser) == 34);
static_assert(offsetof(DeviceNameRecord, portFtp) == 40);
static_assert(offsetof(DeviceNameRecord, portHttp) == 56);
static_assert(offsetof(DeviceNameRecord, portUser) == 60);
static_assert(offsetof(DeviceNameRecord, stateFtp) == 72);
static_assert(offsetof(DeviceNameRecord, stateHttp) == 80);
static_assert(offsetof(DeviceNameRecord, stateUser) == 82);
static_assert(offsetof(DeviceNameRecord, warnCpuPercent) == 88);
static_assert(offsetof(DeviceNameRecord, warnProcesses) == 92);
static_assert(offsetof(DeviceNameRecord, diskSizeUnit) == 94);
static_assert(offsetof(DeviceNameRecord, serverScanMinutes) == 125);
static_assert(offsetof(DeviceNameRecord, readCommunity) == 128);
static_assert(offsetof(DeviceNameRecord, writeCommunity) == 152);
static_assert(offsetof(DeviceNameRecord, servicesText) == 176);
static_assert(offsetof(DeviceNameRecord, administratorName) == 224);
static_assert(offsetof(DeviceNameRecord, dnsName) == 264);
static_assert(offsetof(DeviceNameRecord, netbiosName) == 312);
static_assert(offsetof(DeviceNameRecord, workgroup) == 328);
static_assert(offsetof(DeviceNameRecord, osText) == 368);
static_assert(offsetof(DeviceNameRecord, vendor) == 400);
static_assert(offsetof(DeviceNameRecord, userText) == 480);
static_assert(offsetof(DeviceNameRecord, systemDescription) == 520);

// The services a server monitor can try, in the record's order: FTP, TELNET, SMTP, POP3, HTTP and
// the site's own three.
inline constexpr int kDeviceServiceCount = 8;
struct DeviceService {
  bool enabled;   // its probe byte is set
  uint16_t port;  // 0: none given
};
DeviceService DeviceServiceOf(const DeviceNameRecord& r, int i);

// What DeviceNameRead makes of a file shorter than the record.
enum class DeviceNameShort : int {
  // Read as far as it goes, the rest zero: the engine's readers and the device dialogs, which
  // take a missing record as all zero too.
  kZeroFill,
  // A failed read (kLibShortRead, the record all zero): the manager's device lists, which leave
  // out a device whose record cannot be read, list no device from a record cut short.
  kFail,
};

// Reads the record of `path`: 0, or the read's negative code with `record` all zero (-46 when
// the file is missing). A file shorter than the record is taken as `shortFile` says.
int DeviceNameRead(const PathArg& path, DeviceNameRecord& record, uint32_t* errOut,
                   DeviceNameShort shortFile = DeviceNameShort::kZeroFill);

// The Devs folder held open for reading the name files of many devices, as the manager's device
// lists do for a hub of thousands: the folder is reached once by the shared-folder walk
// (platform/shared_path.h), each file is opened relative to it and, like every shared file, only
// read when it is a regular file with a single name.
class DeviceNameFolder {
 public:
  // Opens the folder. Returns 0, or the open's negative code (-45 when it is missing).
  int Open(const PathArg& folder, uint32_t* errOut);
  bool IsOpen() const { return fd_.Valid(); }

  // Reads the name file of the device with this MAC as DeviceNameRead reads it.
  int Read(const unsigned char (&mac)[6], DeviceNameRecord& record, uint32_t* errOut,
           DeviceNameShort shortFile = DeviceNameShort::kZeroFill) const;

 private:
  platform::UniqueFd fd_;
  std::string path_;  // UTF-8, for the reports of refused names
};

// What DeviceNameUpdate does when the file is missing.
enum DeviceNameMissing : int {
  kDeviceNameSkipMissing,    // change nothing, result -46
  kDeviceNameCreateMissing,  // start from 600 zero bytes and create the file
};

// Rereads the record (600 zero bytes when the file is missing; a short file zero-filled), lets
// `change` set the caller's own fields (it receives whether the file existed; returning false
// writes nothing) and replaces the file with the result, holding the process's lock for these
// files from before the read until after the replace. A file that held the whole record and that
// the change left byte for byte as it was is not written again. Returns 0, 1 when `change`
// declined or changed nothing, -46 for a missing file under kDeviceNameSkipMissing, or the
// negative code of the failing read or write (a name that is not a regular file is never read or
// written).
int DeviceNameUpdate(const PathArg& path, DeviceNameMissing missing,
                     const std::function<bool(DeviceNameRecord&, bool existed)>& change,
                     uint32_t* errOut);

}  // namespace kestrin
