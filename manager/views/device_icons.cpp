#include "manager/views/device_icons.h"

#include "common/control_record.h"
#include "common/os_class.h"

namespace kestrin {
namespace {

// Per kind of watch, the icon for status 0 (or any status without its own), 1, 2, 3 and 6.
constexpr int kStateIcons[5][5] = {
    {214, 215, 216, 217, 218},  // neither a server nor host resources
    {186, 202, 190, 206, 210},  // a server with one kind of search, or resources but not collected
    {188, 204, 195, 208, 212},  // the same, collecting host resources
    {187, 203, 194, 207, 211},  // a server with the extended search
    {189, 205, 193, 209, 213},  // the same, collecting host resources
};

int StatusColumn(uint8_t status) {
  switch (status) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 3;
    case 6:
      return 4;
    default:
      return 0;
  }
}

int WindowsIcon(uint8_t subtype, uint8_t role) {
  const bool workstation = role == kRoleWorkstation;
  switch (subtype) {
    case 1:
      return 134;
    case 2:
    case 3:
      return 135;
    case 4:
      return 136;
    case 5:
    case 6:
      return workstation ? 137 : 144;
    case 7:
      return workstation ? 138 : 145;
    case 8:
      return 139;
    case 9:
      return 146;
    case 10:
      return 140;
    case 11:
      return 141;
    case 12:
    case 13:
      return 147;
    case 14:
    case 15:
      return 142;
    case 16:
    case 17:
      return 148;
    case 18:
      return 143;
    case 19:
      return 149;
    case 31:
      return 150;
    default:
      return 133;
  }
}

int UnixIcon(uint8_t subtype) {
  switch (subtype) {
    case 1:
      return 153;
    case 2:
      return 152;
    case 3:
      return 154;
    case 4:
      return 151;
    default:
      return 155;
  }
}

}  // namespace

int StateIconId(uint8_t serverFlags, uint8_t hostResources, uint8_t status, uint8_t showDownState,
                uint8_t deviceFlags) {
  if ((deviceFlags & kDeviceFlagExcluded) != 0) return kIconExcludedDevice;
  int kind = 0;
  if (serverFlags >= 2) {
    kind = (hostResources & 1) != 0 ? 4 : 3;
  } else if (serverFlags == 1 || hostResources != 0) {
    kind = (hostResources & 1) != 0 ? 2 : 1;
  }
  const int column = showDownState == kOptionOff ? 0 : StatusColumn(status);
  return kStateIcons[kind][column];
}

int OsIconId(uint8_t type, uint8_t subtype, uint8_t role) {
  if (type >= kOsWindowsServerInfo && type <= kOsNetbiosOneName) return WindowsIcon(subtype, role);
  switch (type) {
    case kOsUnix:
      return UnixIcon(subtype);
    case kOsMac:
      return 132;
    case kOsHost:
    case kOsVms:
      return 157;
    case kOsPrinter:
      return 162;
    case kOsNetworkHardware:
      return 160;
    case kOsUps:
      return 163;
    default:
      return 131;
  }
}

}  // namespace kestrin
