#include "engine/probes/server_info_map.h"

namespace kestrin {
namespace {

constexpr uint8_t kKeep = 0;  // the version is not one the mapping knows

uint8_t ServerSubtype(uint32_t major, uint32_t minor) {
  switch (major) {
    case 3:
      return minor == 51 ? 5 : 31;
    case 4:
      return minor == 0 ? 6 : 31;
    case 5:
      return minor == 0 ? 7 : minor == 2 ? 9 : 31;
    case 6:
      switch (minor) {
        case 0:
          return 12;
        case 1:
          return 13;
        case 2:
          return 16;
        case 3:
          return 17;
        default:
          return 31;
      }
    case 10:
      return 19;
    default:
      return kKeep;
  }
}

uint8_t WorkstationSubtype(uint32_t major, uint32_t minor) {
  switch (major) {
    case 3:
      return 5;
    case 4:
      return 6;
    case 5:
      return minor == 0 ? 7 : 8;
    case 6:
      switch (minor) {
        case 0:
          return 10;
        case 1:
          return 11;
        case 2:
          return 14;
        default:
          return 15;
      }
    case 10:
      return 18;
    default:
      return kKeep;
  }
}

}  // namespace

void ServerInfoClassify(uint32_t versionMajor, uint32_t versionMinor, uint32_t typeBits,
                        uint8_t& subtype, uint8_t& role) {
  if ((typeBits & kServerTypeNt) == 0) {
    // The Windows 9x family tells its release by the minor version alone.
    subtype = versionMinor < 10 ? 1 : versionMinor < 90 ? 2 : 4;
    role = kRoleWorkstation;
    return;
  }
  uint8_t mapped;
  if (typeBits & kServerTypeServerNt) {
    mapped = ServerSubtype(versionMajor, versionMinor);
    role = (typeBits & kServerTypeDomainMaster) ? kRoleDomainMaster : kRoleServer;
  } else {
    mapped = WorkstationSubtype(versionMajor, versionMinor);
    role = kRoleWorkstation;
  }
  if (mapped != kKeep) subtype = mapped;
}

}  // namespace kestrin
