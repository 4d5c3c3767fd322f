#pragma once
// The host-resource view of one device: what the engine's resource poll last sampled from it
// (users, processes, memory, the load of each processor, and the space of each disk drawn as a
// bar), read from the device's ".sys.res" and ".sto.res" in the Devs folder
// (common/host_resource_files.h). Fields the files do not hold, or hold as "no value", keep the
// view's empty texts; the files come from a folder any group member may write, so every count and
// offset in them is checked against the bytes read.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "manager/dialogs/detail_texts.h"
#include "manager/views/linked_device_view.h"

namespace kestrin {

enum ResourceInfoControl : int {
  kResourcePreviousTime = 657,
  kResourceTime = 659,
  kResourcePreviousUsers = 563,
  kResourceUsers = 565,
  kResourcePreviousProcesses = 568,
  kResourceProcesses = 570,
  kResourceMemorySize = 572,
  kResourcePreviousMemoryUsed = 575,
  kResourceMemoryUsed = 577,
  kResourceProcessorBox = 578,
};

// The most processors the view shows, and the control of processor k (1..32)'s load.
inline constexpr int kResourceProcessorMax = 32;
constexpr int ProcessorLoadControl(int k) { return k <= 10 ? 578 + 2 * k : 584 + 2 * k; }

// The bytes of ".sys.res" the view reads.
inline constexpr uint32_t kHostSnapshotReadBytes = 560;

// The disk bars, in pixels of the area that holds them: each bar's left edge, width and height,
// the distance from one bar's top to the next, where a bar's text starts, and the most bars the
// view keeps. Bars that do not fit the view's box continue downwards.
inline constexpr int kStorageBarLeft = 22;
inline constexpr int kStorageBarWidth = 800;
inline constexpr int kStorageBarHeight = 22;
inline constexpr int kStorageBarPitch = 28;
inline constexpr int kStorageBarTextLeft = kStorageBarLeft + 160;
inline constexpr int kStorageBarTextDown = 5;
inline constexpr int kStorageBarMax = 140;
// A bar is this many pixels per percent used (100 % fills its 800 pixels), and never less than
// one percent's worth.
inline constexpr int kStorageBarPixelsPerPercent = 8;
// Colours of the whole bar and its used part, 0x00BBGGRR.
inline constexpr uint32_t kStorageBarFreeColor = 0x0000FF00;
inline constexpr uint32_t kStorageBarUsedColor = 0x00FF0000;

// A bar's line " [description]( used MByte / size MByte ) " holds at most this many bytes (in
// code page 932, so no more characters either).
inline constexpr size_t kStorageBarTextBytes = 280;

struct StorageBar {
  uint32_t sizeMb = 0;
  uint32_t usedMb = 0;
  int width = 0;  // pixels of the used part
  std::u16string text;
};

struct ResourceInfo {
  ControlTexts texts;
  std::vector<StorageBar> bars;
};

ResourceInfo ResourceInfoFill(const LinkedDeviceRow& row, const std::u16string& devsFolder);

// The texts of a ".sys.res" image (fields past its end are not there).
void HostSnapshotTexts(std::span<const uint8_t> bytes, ControlTexts& texts);
// The bars and memory texts of a ".sto.res" image; nothing when its disk count or length is 0 or
// "no value".
void StorageSnapshotView(std::span<const uint8_t> bytes, ResourceInfo& info);

// The page of the local help that the view's help button opens.
inline constexpr char kResourceHelpPage[] = "device_resources.html";

// The text of the engine's memory size code: megabytes, or gigabytes when bit 15 is set.
std::u16string MemorySizeText(uint32_t code);

}  // namespace kestrin
