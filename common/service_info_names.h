#pragma once
// The two service-answer files that the engine's TCP probe writes per device in the Devs folder
// and the manager shows: the device's MAC as "%02X-%02X-%02X-%02X-%02X-%02X" (DeviceFileName,
// common/stored_data.h) followed by one of these suffixes. Both are Shift_JIS texts of CR LF lines
// without a terminating NUL, rewritten whole:
//
//   .ftp_info.file  "AnswerCode:%.4s\r\nServer:%s\r\n"
//   .web_info.file  "AnswerCode:%s\r\nServer:%s\r\nLocation:%s\r\nScriptEngine:%s\r\n"
//                   "X-Powered-By:%s\r\n"
//
// A value the answer did not hold is written as kServiceInfoAbsent.
//
// Two more files of the same "Key:value" lines are read by the manager's service view but written
// by no part of this system (a site's own tools may): ".tel_info.file" and ".mail_info.file".

namespace kestrin {

inline constexpr char kFtpInfoSuffix[] = ".ftp_info.file";
inline constexpr char kWebInfoSuffix[] = ".web_info.file";
inline constexpr char kTelnetInfoSuffix[] = ".tel_info.file";
inline constexpr char kMailInfoSuffix[] = ".mail_info.file";
inline constexpr char kServiceInfoAbsent[] = "----------";

}  // namespace kestrin
