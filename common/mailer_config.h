#pragma once
// The configuration of the mailer dunsk (tools/dunsk) in the installation's configuration file
// (common/registry.h), primary section:
//   Mailer     = <path>   the mailer program the engine starts for each mail; without it, "dunsk"
//                         beside the engine's own program, else the installed one
//   MailCaFile = <path>   a file of PEM certificates that dunsk trusts for the SMTP and POP3
//                         servers (a site's own certificate authority); without it, the system's
//                         store. Server certificates are always verified.

#include <string>
#include <string_view>

namespace kestrin {

inline constexpr char kValueMailer[] = "Mailer";
inline constexpr char kValueMailCaFile[] = "MailCaFile";

// The value as UTF-8, or "" when the configuration does not set it.
std::string MailerConfigValue(std::string_view valueName);

}  // namespace kestrin
