#include "common/system_query.h"

#include <pwd.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/user_folders.h"

namespace kestrin {

uint32_t OsVersionCode = 0;
std::u16string ExtraAccountName;

uint32_t OsVersionClassify(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build,
                           uint32_t productType) {
  build &= 0xFFFF;
  const bool workstation = productType == kProductWorkstation;
  if (platform == kPlatform9x) {
    if (major != 4) return 0;
    if (minor < 10) {
      if (build == 950) return 1;
      if (build >= 951 && build <= 1080) return 2;
      if (build > 1080) return 3;
      return 0;
    }
    if (minor == 10) {
      if (build == 1998) return 4;
      if (build >= 1999 && build <= 2182) return 5;
      if (build >= 2183) return 6;
      return 0;
    }
    return minor == 90 ? 7 : 0;
  }
  if (platform != kPlatformNt) return 0;
  if (major == 3 && minor == 51) return 101;
  if (major == 4) return 102;
  if (major == 5) {
    if (minor == 0) return 103;
    if (minor == 1) return 104;
    if (minor == 2) return 105;
    return 0;
  }
  if (major == 6) {
    if (minor == 0) return workstation ? 106 : 108;
    if (minor == 1) return workstation ? 107 : 109;
    if (minor == 2 || minor == 3) return workstation ? 110 : 111;
    if (minor == 4) return workstation ? 112 : 113;
    return 0;
  }
  if (major == 10 && minor == 0) return workstation ? 112 : 113;
  return 0;
}

std::u16string ExtraAccountNameFor(const std::u16string& name) {
  std::u16string upper = name;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  if (upper == u"ADMINISTRATOR" || upper == u"SYSTEM" || upper == u"ROOT") return {};
  return name;
}

uint32_t OsVersionQuery() {
  OsVersionCode = OsVersionClassify(kPlatformNt, 10, 0, 19045, kProductWorkstation);
  ExtraAccountName.clear();
  if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) {
    ExtraAccountName = ExtraAccountNameFor(platform::Utf8ToUtf16(pw->pw_name));
  }
  return OsVersionCode;
}

std::u16string SpecialFolderPath(int csidl) {
  std::string path;
  switch (csidl) {
    case kCsidlPersonal:
      path = platform::XdgUserDir("DOCUMENTS", "Documents");
      break;
    case kCsidlDesktop:
    case kCsidlDesktopDirectory:
      path = platform::XdgUserDir("DESKTOP", "Desktop");
      break;
    case kCsidlAppData:
      path = platform::XdgConfigHome();
      break;
    case kCsidlLocalAppData:
      path = platform::XdgDataHome();
      break;
    case kCsidlCommonAppData:
      path = "/var/lib";
      break;
    default:
      path = "/";
      break;
  }
  std::u16string wide = platform::Utf8ToUtf16(path);
  if (wide.size() >= kSpecialFolderChars) wide = u"/";
  return wide;
}

int IsWow64() { return 0; }

int IsLimitedToken() { return ::geteuid() != 0 ? 1 : 0; }

}  // namespace kestrin
