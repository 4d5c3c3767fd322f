// Vendor lookups on the real IEEE list: 4,000 lookups through the index of OuiLookup, warm and
// with the index built anew first, the same 4,000 in a list loaded once (as a search makes them),
// against the same 4,000 lookups done as a full scan of the mapped list per lookup.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "common/oui.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

constexpr size_t kLookups = 4000;

using Mac = std::array<uint8_t, 6>;

// The real list in a folder of its own, and the addresses to look up: prefixes spread over the
// whole list, every tenth one a prefix that is not listed.
struct Setup {
  testing::TempDir dir;
  std::string listPath;
  std::vector<Mac> macs;
  bool ok = false;

  Setup() {
    const std::string list = testing::ReadWholeFile(kSystemOuiListPath);
    if (list.size() < 1'000'000) return;
    listPath = dir.File(kOuiFileName);
    testing::WriteWholeFile(listPath, list);
    std::vector<Mac> listed;
    for (size_t at = 0; (at = list.find("(hex)", at)) != std::string::npos; at += 5) {
      unsigned a, b, c;
      const size_t lineStart = list.rfind('\n', at) + 1;
      if (std::sscanf(list.c_str() + lineStart, "%2X-%2X-%2X", &a, &b, &c) == 3) {
        listed.push_back({static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                          0x12, 0x34, 0x56});
      }
    }
    if (listed.empty()) return;
    for (size_t i = 0; i < kLookups; ++i) {
      macs.push_back(i % 10 == 9 ? Mac{0x02, 0x00, static_cast<uint8_t>(i), 0, 0, 1}
                                 : listed[(i * 7919) % listed.size()]);
    }
    ok = true;
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void LookUpAll(const Setup& s) {
  char out[128];
  for (const Mac& mac : s.macs) {
    benchmark::DoNotOptimize(OuiLookup(s.dir.Path(), mac.data(), out, sizeof out));
  }
}

void BM_OuiLookupIndexed(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ok) return state.SkipWithError("the ieee-data list is not installed");
  LookUpAll(s);  // builds the index
  for (auto _ : state) LookUpAll(s);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLookups));
}
BENCHMARK(BM_OuiLookupIndexed)->Unit(benchmark::kMillisecond);

// The same lookups as a search makes them: the list loaded once, then every MAC found in it.
void BM_OuiListLoadedOnce(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ok) return state.SkipWithError("the ieee-data list is not installed");
  LookUpAll(s);  // builds the index
  char out[128];
  for (auto _ : state) {
    OuiList list;
    benchmark::DoNotOptimize(OuiListLoad(s.dir.Path(), list));
    for (const Mac& mac : s.macs) OuiListFind(list, mac.data(), out, sizeof out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLookups));
}
BENCHMARK(BM_OuiListLoadedOnce)->Unit(benchmark::kMillisecond);

// Each round starts with a list whose modification time changed, so its index is built anew.
void BM_OuiLookupIndexBuiltAnew(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ok) return state.SkipWithError("the ieee-data list is not installed");
  long round = 0;
  for (auto _ : state) {
    const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000 + ++round, 0}};
    ::utimensat(AT_FDCWD, s.listPath.c_str(), times, 0);
    LookUpAll(s);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLookups));
}
BENCHMARK(BM_OuiLookupIndexBuiltAnew)->Unit(benchmark::kMillisecond);

// What every lookup costs without the index: open and map the list, search it, unmap, close.
void BM_OuiFullScanPerLookup(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ok) return state.SkipWithError("the ieee-data list is not installed");
  for (auto _ : state) {
    for (const Mac& mac : s.macs) {
      const int fd = ::open(s.listPath.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st {};
      ::fstat(fd, &st);
      void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      char key[16];
      std::snprintf(key, sizeof key, "%02X-%02X-%02X", mac[0], mac[1], mac[2]);
      char out[kOuiNameBytes];
      benchmark::DoNotOptimize(
          OuiSearchText(key, static_cast<const char*>(map), static_cast<size_t>(st.st_size), out));
      ::munmap(map, static_cast<size_t>(st.st_size));
      ::close(fd);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLookups));
}
BENCHMARK(BM_OuiFullScanPerLookup)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrin

BENCHMARK_MAIN();
