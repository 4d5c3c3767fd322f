#include "common/os_class.h"

#include <array>

#include "common/alert_device_record.h"

namespace kestrin {
namespace {

constexpr std::string_view kWindowsMachine = "Windows Machine";

// Windows sub-types 1..19; 5, 6 and 7 in their server form (the workstation form follows below).
constexpr std::array<std::string_view, 20> kWindowsTexts = {
    kWindowsMachine,        "Windows 95",
    "Windows 98",           "Windows 98SE2",
    "Windows ME",           "Windows NT3.51 Server",
    "Windows NT4.0 Server", "Windows 2000 Server",
    "Windows XP",           "Windows Server 2003",
    "Windows Vista",        "Windows 7",
    "Windows Server 2008",  "Windows Server 2008R2",
    "Windows 8.0",          "Windows 8.1",
    "Windows Server 2012",  "Windows Server 2012R2",
    "Windows 10",           "Windows Server 2016",
};

std::string_view WindowsText(uint8_t subtype, uint8_t role) {
  if (role == kRoleWorkstation) {
    switch (subtype) {
      case 5:
        return "Windows NT3.51";
      case 6:
        return "Windows NT4.0";
      case 7:
        return "Windows 2000";
      default:
        break;
    }
  }
  if (subtype == 31) return "Windows Samba";
  if (subtype < kWindowsTexts.size()) return kWindowsTexts[subtype];
  return kWindowsMachine;
}

std::string_view UnixText(uint8_t subtype) {
  switch (subtype) {
    case 0:
      return "UNIX Machine";
    case 1:
      return "SUN UNIX";
    case 2:
      return "HP UNIX";
    case 3:
      return "AIX UNIX";
    case 4:
      return "Linux";
    default:
      return "UNKNOWN UNIX";
  }
}

std::string_view HostText(uint8_t subtype) {
  switch (subtype) {
    case 1:
      return "AS/400";
    case 2:
      return "IBM HOST";
    case 3:
      return "NEC HOST";
    case 4:
      return "FACOM";
    case 5:
      return "HITAC HOST";
    default:
      return "UNKNOWN HOST";
  }
}

}  // namespace

std::string_view OsClassText(uint8_t type, uint8_t subtype, uint8_t role) {
  if (OsClassIsWindows(type)) return WindowsText(subtype, role);
  switch (type) {
    case kOsUnclassified:
      return {};
    case kOsUnix:
      return UnixText(subtype);
    case kOsMac:
      return "Mac Machine";
    case kOsHost:
      return HostText(subtype);
    case kOsVms:
      return "VMS Machine";
    case kOsPrinter:
      return "Print \x8B\x40\x8A\xED";  // "Print 機器"
    case kOsNetworkHardware:
      return "Network H/W";
    case kOsUps:
      return "UPS";
    case kOsNotRecognised:
      return "UNKNOWN Machine";
    default:
      return "UNKNOWN MACHINE";  // type 5 and any other
  }
}

std::string OsShownText(std::string_view osText, uint8_t type, uint8_t subtype, uint8_t role) {
  if (!osText.empty() && osText != kAlertEmptySlot) return std::string(osText);
  const std::string_view className = OsClassText(type, subtype, role);
  if (!className.empty()) return std::string(className);
  return kUnconfirmedText;
}

}  // namespace kestrin
