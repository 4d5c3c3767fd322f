#include "manager/write_refusal.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "common/res_string.h"
#include "common/win_format.h"
#include "manager/manager_texts.h"
#include "platform/codepage.h"
#include "platform/creation_policy.h"

namespace kestrin {

std::u16string WriteRefusalText(const std::u16string& path) {
  const std::optional<platform::WriteRefusal> refusal =
      platform::PolicyWriteRefusal(platform::Utf16ToUtf8(path));
  if (!refusal) return {};
  const std::u16string where = platform::Utf8ToUtf16(refusal->path);
  std::u16string fix;
  if (!refusal->inSharedGroup) fix = ResStringText(kMsgWriteFixJoinGroup);
  const bool groupWrites = refusal->group == platform::kSharedGroupName &&
                           (refusal->mode & S_IWGRP) != 0 &&
                           (!refusal->folder || (refusal->mode & S_IXGRP) != 0);
  if (!groupWrites || fix.empty()) {
    if (!fix.empty()) fix += u"\r\n";
    fix += FormatWindows(ResStringText(refusal->folder ? kMsgWriteFixFolder : kMsgWriteFixFile),
                         where, where);
  }
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(refusal->mode));
  return FormatWindows(ResStringText(kMsgWriteRefused), where,
                       platform::Utf8ToUtf16(refusal->owner), platform::Utf8ToUtf16(refusal->group),
                       platform::Utf8ToUtf16(mode), fix);
}

}  // namespace kestrin
