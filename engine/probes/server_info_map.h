#pragma once
// How a host's server information names its Windows version and role: the sub-type of device
// type 1 and the role byte, from the platform's type bits and the version it reports.

#include <cstdint>

namespace kestrin {

// Server type bits that decide the mapping.
inline constexpr uint32_t kServerTypeNt = 0x1000;             // SV_TYPE_NT
inline constexpr uint32_t kServerTypeServerNt = 0x8000;       // SV_TYPE_SERVER_NT
inline constexpr uint32_t kServerTypeDomainMaster = 0x80000;  // SV_TYPE_DOMAIN_MASTER

// Roles of DeviceEntry::role that the mapping gives.
inline constexpr uint8_t kRoleWorkstation = 1;
inline constexpr uint8_t kRoleServer = 2;
inline constexpr uint8_t kRoleDomainMaster = 3;

// Sets subtype and role from the answer. A version the mapping does not know keeps the sub-type
// the device had (an NT server still gets its role).
void ServerInfoClassify(uint32_t versionMajor, uint32_t versionMinor, uint32_t typeBits,
                        uint8_t& subtype, uint8_t& role);

}  // namespace kestrin
