#pragma once
// The S.M.A.R.T. disk tool of a device, started from the linked-device list's menu. It lies
// outside this system: the manager only starts it with the device's MAC and address, hidden and
// without waiting, and relies on nothing from it.
//
// The program is a configured command: the value "DiskTool" of the configuration file's primary
// section (common/registry.h) names it, and without that value there is no disk tool. It is never
// looked for in the shared folders, which every member of the group may write to. It runs with an
// argument vector, never through a shell:
//   <DiskTool> SMART MACADDRESS:<%02X-%02X-%02X-%02X-%02X-%02X> IP4ADDRESS:<%d.%d.%d.%d> RUN
//   KESTRIN TEST1 TEST2

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

inline constexpr char kValueDiskTool[] = "DiskTool";

// The configured program (UTF-8), or "" when none is configured.
std::string DiskToolProgram();

// The argument vector for a device, the program first.
std::vector<std::string> DiskToolArguments(const std::string& program, const uint8_t (&mac)[6],
                                           const uint8_t (&octets)[4]);

// Starts the program for the device with its standard streams on /dev/null, in a session of its
// own; a thread of its own reaps it when it ends. Returns 0, or the Windows error of the start (2
// when no program is configured or it does not exist).
uint32_t DiskToolStart(const std::string& program, const uint8_t (&mac)[6],
                       const uint8_t (&octets)[4]);

}  // namespace kestrin
