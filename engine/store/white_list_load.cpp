#include "engine/store/white_list_load.h"

#include <cstring>

#include "common/white_list_file.h"
#include "common/win_format.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/text/file_text.h"
#include "platform/codepage.h"

namespace kestrin {

std::string WhiteListText(WhiteListFault* fault) {
  WhiteListFault found;
  const std::string text = FileTextToSjis(WhiteListTextRead(Folders.install, &found));
  if (found.code != 0) {
    const std::u16string why =
        found.err != 0 ? u": " + platform::Utf8ToUtf16(std::strerror(found.err)) : u"";
    EngineLogWrite(
        kLogWarning, u"1115",
        FormatWindows(u" The white list %s cannot be read (%d, %d)%s; no device is white-listed "
                      u"by it. The engine's service sees no home folder and no /tmp: keep the "
                      u"list in the installation folder or another folder the service may read",
                      platform::Cp932ToUtf16(found.path), found.code, found.error, why),
        u"0003", u"WhiteListRead");
  }
  if (fault != nullptr) *fault = found;
  return text;
}

}  // namespace kestrin
