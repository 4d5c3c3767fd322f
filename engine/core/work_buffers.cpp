#include "engine/core/work_buffers.h"

#include <memory>
#include <new>

#include "engine/core/device_table.h"

namespace kestrin {

std::span<uint8_t> ListWorkArea;
std::span<uint8_t> PollerArena;
std::span<uint8_t> BannerPool;

namespace {

std::unique_ptr<uint8_t[]> listStorage;
std::unique_ptr<uint8_t[]> pollerStorage;
std::unique_ptr<uint8_t[]> bannerStorage;

// The areas are not cleared here: pages are taken from the system only when first written.
bool Take(std::unique_ptr<uint8_t[]>& storage, std::span<uint8_t>& area, size_t bytes) {
  try {
    storage = std::make_unique_for_overwrite<uint8_t[]>(bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  area = std::span<uint8_t>(storage.get(), bytes);
  return true;
}

}  // namespace

bool WorkBuffersAllocate() {
  if (DeviceTableAllocate() && Take(listStorage, ListWorkArea, kListWorkAreaBytes) &&
      Take(pollerStorage, PollerArena, kPollerArenaBytes) &&
      Take(bannerStorage, BannerPool, kBannerPoolBytes)) {
    return true;
  }
  WorkBuffersFree();
  return false;
}

void WorkBuffersFree() {
  ListWorkArea = {};
  PollerArena = {};
  BannerPool = {};
  listStorage.reset();
  pollerStorage.reset();
  bannerStorage.reset();
  DeviceTableFree();
}

}  // namespace kestrin
