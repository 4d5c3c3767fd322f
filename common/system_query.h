#pragma once
// The library's questions to the operating system: the Windows version code that the system's
// rules compare against, the logged-on account, the user's special folders and the token checks.

#include <cstdint>
#include <string>

namespace kestrin {

// Version codes: 1..7 the 9x family, 101..113 the NT family (112 = Windows 10 workstation).
// 0 = not recognised. Callers compare against these three.
inline constexpr uint32_t kOsXp = 104;
inline constexpr uint32_t kOsVista = 106;
inline constexpr uint32_t kOsWindows7 = 107;
inline constexpr uint32_t kOsWindows10 = 112;

inline constexpr uint32_t kPlatform9x = 1;
inline constexpr uint32_t kPlatformNt = 2;
inline constexpr uint32_t kProductWorkstation = 1;

// Set once by OsVersionQuery before any thread starts; read-only afterwards.
extern uint32_t OsVersionCode;
extern std::u16string ExtraAccountName;

// The version code for a reported platform, version, build (low 16 bits used) and product type.
uint32_t OsVersionClassify(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build,
                           uint32_t productType);

// Sets and returns OsVersionCode and sets ExtraAccountName. Linux reports itself as the current
// workstation system (112), so every "newer system" rule applies.
uint32_t OsVersionQuery();

// The account name unless it is an administrative one ("ADMINISTRATOR", "SYSTEM", or root),
// compared after folding a..z to upper case; then empty.
std::u16string ExtraAccountNameFor(const std::u16string& name);

// Special folder ids the callers use.
inline constexpr int kCsidlDesktop = 0x0000;
inline constexpr int kCsidlPersonal = 0x0005;
inline constexpr int kCsidlDesktopDirectory = 0x0010;
inline constexpr int kCsidlAppData = 0x001a;
inline constexpr int kCsidlLocalAppData = 0x001c;
inline constexpr int kCsidlCommonAppData = 0x0023;
inline constexpr size_t kSpecialFolderChars = 280;

// The folder's path, cut to fit 280 characters with its terminator; "/" when it is unknown.
std::u16string SpecialFolderPath(int csidl);

// A 32-bit process on a 64-bit system: never on Linux.
int IsWow64();
// 1 when the program runs without administrative rights (an effective user other than root).
int IsLimitedToken();

}  // namespace kestrin
