#include "manager/dialogs/resource_info.h"

#include <algorithm>
#include <cstring>

#include "common/host_resource_files.h"
#include "common/sjis_text.h"
#include "common/win_format.h"
#include "manager/views/file_bytes.h"
#include "manager/views/list_texts.h"

namespace kestrin {
namespace {

// The u32 at `offset`, or kHostNoValue when the bytes end before it.
uint32_t U32At(std::span<const uint8_t> bytes, uint64_t offset) {
  if (offset + 4 > bytes.size()) return kHostNoValue;
  const uint8_t* at = bytes.data() + offset;
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

void PutNumber(ControlTexts& texts, int control, uint32_t value) {
  if (value != kHostNoValue) texts[control] = FormatWindows(u"%u", value);
}

void PutTime(ControlTexts& texts, int control, uint32_t value) {
  if (value != kHostNoValue) texts[control] = DetailTimeText(value);
}

void PutMemoryUsed(ControlTexts& texts, int control, uint32_t value) {
  if (value != 0 && value != kHostNoValue) texts[control] = FormatWindows(u"%u MByte", value);
}

std::u16string BarNumber(uint32_t value) {
  return value == kHostNoValue ? std::u16string(kDetailNoText) : FormatWindows(u"%u", value);
}

// The used part in pixels: the percentage used, at least 1 and at most 100, so that a disk with
// almost nothing used still shows and one reported fuller than its size stays inside its frame.
int BarWidth(uint32_t size, uint32_t used) {
  uint64_t percent = 0;
  if (size != 0 && size != kHostNoValue && used != kHostNoValue) {
    percent = static_cast<uint64_t>(used) * 100 / size;
  }
  return kStorageBarPixelsPerPercent * static_cast<int>(std::clamp<uint64_t>(percent, 1, 100));
}

}  // namespace

ResourceInfo ResourceInfoFill(const LinkedDeviceRow& row, const std::u16string& devsFolder) {
  ResourceInfo info;
  std::vector<uint8_t> bytes;
  if (ViewFileRead(DeviceFilePath(devsFolder, row.mac, kHostSnapshotSuffix), kHostSnapshotReadBytes,
                   bytes) == 0) {
    HostSnapshotTexts(bytes, info.texts);
  }
  if (ViewFileRead(DeviceFilePath(devsFolder, row.mac, kStorageSnapshotSuffix),
                   kStorageSnapshotMaxBytes, bytes) == 0) {
    StorageSnapshotView(bytes, info);
  }
  return info;
}

void HostSnapshotTexts(std::span<const uint8_t> bytes, ControlTexts& texts) {
  PutTime(texts, kResourcePreviousTime, U32At(bytes, offsetof(HostSnapshotHead, previousTime)));
  PutTime(texts, kResourceTime, U32At(bytes, offsetof(HostSnapshotHead, time)));
  PutNumber(texts, kResourcePreviousUsers, U32At(bytes, offsetof(HostSnapshotHead, previousUsers)));
  PutNumber(texts, kResourceUsers, U32At(bytes, offsetof(HostSnapshotHead, users)));
  PutNumber(texts, kResourcePreviousProcesses,
            U32At(bytes, offsetof(HostSnapshotHead, previousProcesses)));
  PutNumber(texts, kResourceProcesses, U32At(bytes, offsetof(HostSnapshotHead, processes)));
  const uint32_t memory = U32At(bytes, offsetof(HostSnapshotHead, memorySizeCode));
  if (memory != kHostNoValue) texts[kResourceMemorySize] = MemorySizeText(memory);

  const uint32_t processors = U32At(bytes, offsetof(HostSnapshotHead, processorCount));
  if (processors == 0 || processors == kHostNoValue) return;
  const int shown = static_cast<int>(std::min<uint32_t>(processors, kResourceProcessorMax));
  for (int k = 1; k <= shown; ++k) {
    const uint64_t at = sizeof(HostSnapshotHead) + sizeof(HostSnapshotProcessor) * (k - 1) +
                        offsetof(HostSnapshotProcessor, load);
    const uint32_t load = U32At(bytes, at);
    if (load != kHostNoValue) texts[ProcessorLoadControl(k)] = FormatWindows(u"%u%%", load);
  }
  texts[kResourceProcessorBox] = FormatWindows(u" CPU情報 ( %u CPU構成 ) ", processors);
}

void StorageSnapshotView(std::span<const uint8_t> bytes, ResourceInfo& info) {
  const uint32_t disks = U32At(bytes, offsetof(StorageSnapshotHead, diskCount));
  const uint32_t length = U32At(bytes, offsetof(StorageSnapshotHead, length));
  if (disks == 0 || disks == kHostNoValue || length == 0 || length == kHostNoValue) return;
  const uint64_t n = disks;
  const uint64_t usedAt = sizeof(StorageSnapshotHead) + sizeof(StorageSnapshotDisk) * n;
  const uint64_t descriptionsAt = usedAt + 8 * n;
  // The descriptions follow one another, each ending at a NUL; one cut by the file's end ends
  // there, and those past it are empty.
  size_t description = static_cast<size_t>(std::min<uint64_t>(descriptionsAt, bytes.size()));
  const size_t bars = static_cast<size_t>(std::min<uint64_t>(n, kStorageBarMax));
  info.bars.reserve(bars);
  for (size_t k = 0; k < bars; ++k) {
    StorageBar bar;
    bar.sizeMb = U32At(bytes, sizeof(StorageSnapshotHead) + sizeof(StorageSnapshotDisk) * k +
                                  offsetof(StorageSnapshotDisk, size));
    bar.usedMb = U32At(bytes, usedAt + 8 * k + 4);
    bar.width = BarWidth(bar.sizeMb, bar.usedMb);
    const char* text = reinterpret_cast<const char*>(bytes.data()) + description;
    const size_t textBytes = ::strnlen(text, bytes.size() - description);
    std::string_view name(text, textBytes);
    description = std::min(bytes.size(), description + textBytes + 1);
    // The line is cut to its bytes by cutting the description: the numbers always show whole,
    // and however long they are, the description takes only the room they leave.
    const std::u16string tail =
        FormatWindows(u"]( %8s MByte / %8s MByte ) ", BarNumber(bar.usedMb), BarNumber(bar.sizeMb));
    const size_t room = kStorageBarTextBytes - std::min(kStorageBarTextBytes, 2 + tail.size());
    name = name.substr(0, SjisTruncate(name, room));
    bar.text = FormatWindows(u" [%-32s", ListText(name)) + tail;
    info.bars.push_back(std::move(bar));
  }
  PutMemoryUsed(info.texts, kResourcePreviousMemoryUsed,
                U32At(bytes, offsetof(StorageSnapshotHead, previousRamUsed)));
  PutMemoryUsed(info.texts, kResourceMemoryUsed,
                U32At(bytes, offsetof(StorageSnapshotHead, ramUsed)));
}

std::u16string MemorySizeText(uint32_t code) {
  constexpr uint32_t kGigabytes = 0x8000;
  if ((code & ~0x7FFFu) == kGigabytes) return FormatWindows(u"%u GByte", code & 0x7FFFu);
  return FormatWindows(u"%u MByte", code);
}

}  // namespace kestrin
