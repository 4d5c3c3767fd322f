#pragma once
// The scheduled device report: the devices of device_list.all as CSV files in the Tmp folder,
// mailed as attachments (DeviceReportMail).
//
//   device_all.csv                      every device, in file order
//   <hub name>.<YYYYMMDDhhmm>.csv       per registered hub (table order), its devices only
//
// Shift_JIS text, CR LF, no header line. A line of device_all.csv is: hub name ("-----" when the
// record's hub is not registered), status, age ("新規" new since the age limit, else "既存"),
// registration, the count of searches that saw the device, first seen, last seen, address (none
// while it is not known), MAC ("%02X:" x 6), and from the device's ".name.dev" its administrator,
// DNS name, OS (else its class, else "未確認", as the manager's lists read it) and NetBIOS name.
// A per-hub line is the same without the hub name.
//
// The files are read by spreadsheet programs, and names in them come from the network (DNS,
// NetBIOS, SNMP) or from users: every field is quoted when it holds a comma, a quote or a line
// end (RFC 4180), and a text from a record or file that starts with "=", "+", "-" or "@" gets a
// leading "'" so that it can never be taken for a formula. Hub names become file names only
// after every character that could leave Tmp or trouble a mail reader's file system is replaced,
// and two hubs of one name get names of their own.

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/report_schedule.h"
#include "common/stamp.h"

namespace kestrin {

inline constexpr char kDeviceReportFileName[] = "device_all.csv";
inline constexpr char kHubReportSuffix[] = ".csv";
inline constexpr char kNoHubName[] = "-----";

// One CSV field: quoted when it holds a comma, a quote, CR or LF (quotes doubled); with
// `outsideText`, a leading "=", "+", "-" or "@" is preceded by "'".
std::string CsvField(std::string_view text, bool outsideText);

// The line of one device (CR LF at its end). `hubName` is null for the per-hub files.
std::string DeviceReportLine(const DeviceListRecord& device, const DeviceNameRecord& names,
                             uint32_t ageLimit, const std::string* hubName);

// The file name of a hub's CSV (UTF-8): the hub's name made safe, ".", the report time as
// YYYYMMDDhhmm, ".csv". A name already in `used` gets "_<switch number>" after the hub's name
// (and a count after that if need be); the name returned is added to `used`.
std::string HubReportFileName(std::string_view hubName, const StampRecordW& now,
                              uint16_t switchNumber, std::set<std::string>& used);

inline constexpr int kDeviceReportDone = 0;
inline constexpr int kDeviceReportNotWritten = 1;
inline constexpr int kDeviceReportNotMailed = 2;

// A warning of the device report in the engine's log (function number 1116, "DeviceReport").
void DeviceReportLog(std::u16string_view text, std::u16string_view messageNumber);

// The report at `now`: nothing on a skipped weekend day (ReportSkipsDay); else reads the whole of
// device_list.all (nothing is sent when it is missing or holds no record), writes device_all.csv
// and one CSV per hub of the switch table into Tmp and mails them as the schedule's contents byte
// says (1 device_all.csv, 2 both, 3 the per-hub files). A device first seen after ageLimit is
// "新規". Reads the switch table and the settings: call it with DataLock held.
// Returns kDeviceReportDone when nothing was to be sent or the mail went to the mailer (whose
// process is then in `mailer`, when given; else it stays -1); kDeviceReportNotWritten when
// device_list.all exists but cannot be read or a CSV cannot be written: the report then ends
// without a mail; kDeviceReportNotMailed when the mail could not be handed to the mailer (the
// mail settings are missing or incomplete, or the mailer could not be started). In both failures
// the log says why and the report stays due.
int DeviceReportWrite(const StampRecordW& now, uint32_t ageLimit,
                      const ReportScheduleRecord& schedule, pid_t* mailer = nullptr);

}  // namespace kestrin
