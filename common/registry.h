#pragma once
// The installation's registry values, kept on Linux in an INI file: $KESTRIN_CONFIG, else
// /etc/kestrin/kestrin.conf. Each registry key is a section named by its path; with no file at all
// the built-in folder defaults apply.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

inline constexpr char kConfigEnvVar[] = "KESTRIN_CONFIG";
inline constexpr char kDefaultConfigPath[] = "/etc/kestrin/kestrin.conf";

inline constexpr char kRegistryKeyPrimary[] = "SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane";
inline constexpr char kRegistryKeyFallback[] =
    "SOFTWARE\\Wow6432Node\\Velkarno\\Gorlan\\Kestrin\\Holdvane";

inline constexpr char kValueInstallLocation[] = "InstallLocation";
inline constexpr char kValueProjectLocation[] = "ProjectLocation";
inline constexpr char kValueApplicationLog[] = "ApplicationLog";

// HKEY_LOCAL_MACHINE, the only root the system reads.
inline constexpr uint32_t kHkeyLocalMachine = 0x80000002u;

// Largest value the callers read, in bytes.
inline constexpr uint32_t kRegistryValueBytes = 560;

// The configuration file in use.
std::string ConfigFilePath();

// The owner of the configuration file in use, who chose the folders it names; nothing when there
// is no such file (the built-in folders apply).
std::optional<uid_t> ConfigFileOwner();

// The built-in value of the three folder values when there is no configuration file ("" for any
// other value): /var/lib/kestrin/Install, /var/lib/kestrin/Project and /var/log/kestrin as root,
// otherwise Install, Project and Log under $XDG_STATE_HOME/kestrin.
std::string BuiltInRegistryValue(std::string_view valueName);

// Reads one value into buffer (bufferSize bytes): UTF-16 with a terminator when wide is 1,
// otherwise code page 932 text with a terminator. Returns 1 when read, 0 when the key or value is
// missing or the buffer too small (the thread's last error says which; the buffer is then left as
// it was). The view argument is accepted for the callers' sake: a file has only one view.
int RegistryReadValue(uint32_t rootKey, std::string_view subKey, std::string_view valueName,
                      void* buffer, uint32_t bufferSize, int view, int wide);

}  // namespace kestrin
