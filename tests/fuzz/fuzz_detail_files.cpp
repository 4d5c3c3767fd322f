// The manager's detail views read per-device files that any member of the group can write: the
// shared-folder list, the service-answer texts, the printer and UPS value files and the two
// host-resource snapshots. The first byte picks the reader, the rest is the file. Whatever the
// file holds, every reader stays inside its bytes and its texts and bars within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "manager/dialogs/device_detail.h"
#include "manager/dialogs/printer_ups_detail.h"
#include "manager/dialogs/resource_info.h"

namespace {

using namespace kestrin;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  ControlTexts texts;
  switch (data[0] % 5) {
    case 0:
      for (const std::u16string& item : SharedFolderItems(bytes)) {
        Check(item.size() <= kSharedFolderItemChars);
      }
      break;
    case 1:
      ServiceInfoValues(bytes, texts);
      Check(texts.size() <= 5);
      for (const auto& [control, text] : texts) Check(text.size() <= bytes.size());
      break;
    case 2:
      PrinterCounterTexts(bytes, texts);
      UpsValueTexts(bytes, texts);
      break;
    case 3:
      HostSnapshotTexts(bytes, texts);
      for (const auto& [control, text] : texts) Check(text.size() < 64);
      break;
    default: {
      ResourceInfo info;
      StorageSnapshotView(bytes, info);
      Check(info.bars.size() <= static_cast<size_t>(kStorageBarMax));
      for (const StorageBar& bar : info.bars) {
        Check(bar.width >= 8 && bar.width <= 800);
        Check(bar.text.size() <= kStorageBarTextBytes);
      }
      break;
    }
  }
  return 0;
}
