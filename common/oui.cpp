#include "common/oui.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/lib_error.h"
#include "common/sjis_text.h"
#include "platform/codepage.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {

struct OuiName {
  uint32_t prefix;  // the three octets, first one most significant
  uint32_t offset;  // into OuiIndex::pool
  uint32_t length;
};

// The assignment lines of one version of the list (OuiList holds one).
struct OuiIndex {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  std::vector<OuiName> names;  // sorted by prefix; the first line of a prefix wins
  std::string pool;            // the names, code page 932, one after the other

  bool IsFor(const std::string& p, const struct stat& st) const {
    return path == p && device == st.st_dev && inode == st.st_ino && size == st.st_size &&
           Same(modified, st.st_mtim) && Same(changed, st.st_ctim);
  }
  static bool Same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
};

namespace {

constexpr std::string_view kHexMark = "(hex)";
constexpr size_t kMinListBytes = 9;

// Guards currentIndex. An index, once published, is never changed: a lookup keeps its own
// reference, so a rebuild never pulls names from under a reader.
std::mutex indexLock;
std::shared_ptr<const OuiIndex> currentIndex;

int UpperHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "XX-XX-XX" at the start of the line, upper-case digits.
bool ParsePrefix(std::string_view line, uint32_t& prefix) {
  if (line.size() < 8 || line[2] != '-' || line[5] != '-') return false;
  prefix = 0;
  for (const size_t at : {0, 1, 3, 4, 6, 7}) {
    const int digit = UpperHexDigit(line[at]);
    if (digit < 0) return false;
    prefix = (prefix << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

// The name that follows "(hex)" in the rest of a line (which holds no CR or LF): without the
// blanks and tabs before it, at most 511 bytes.
std::string_view NameAfterMark(std::string_view rest) {
  size_t start = 0;
  while (start < rest.size() && static_cast<unsigned char>(rest[start]) <= 0x20) ++start;
  return rest.substr(start, std::min(rest.size() - start, kOuiNameBytes - 1));
}

// The end of the line that holds text[from]: the first CR or LF, or the end of the text.
size_t LineEnd(std::string_view text, size_t from) {
  const size_t end = text.find_first_of("\r\n", from);
  return end == std::string_view::npos ? text.size() : end;
}

void BuildIndex(std::string_view text, OuiIndex& index) {
  struct Found {
    uint32_t prefix;
    std::string_view name;
  };
  std::vector<Found> found;
  for (size_t start = 0; start < text.size();) {
    const size_t end = LineEnd(text, start);
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    uint32_t prefix = 0;
    if (!ParsePrefix(line, prefix)) continue;
    const size_t mark = line.find(kHexMark, 8);
    if (mark == std::string_view::npos) continue;
    found.push_back({prefix, NameAfterMark(line.substr(mark + kHexMark.size()))});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.prefix < b.prefix; });

  index.names.reserve(found.size());
  for (const Found& f : found) {
    if (!index.names.empty() && index.names.back().prefix == f.prefix) continue;
    // The list is UTF-8; the records that take the name hold code page 932.
    const bool ascii = std::all_of(f.name.begin(), f.name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string converted = ascii ? std::string(f.name) : platform::Utf8ToCp932(f.name);
    const std::string_view name(converted.data(), SjisTruncate(converted, kOuiNameBytes - 1));
    index.names.push_back(
        {f.prefix, static_cast<uint32_t>(index.pool.size()), static_cast<uint32_t>(name.size())});
    index.pool += name;
  }
}

// The whole file, read rather than mapped: a mapping would fault if the file were cut short
// while it is indexed.
bool ReadWhole(int fd, size_t size, std::string& text) {
  text.resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, text.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      platform::SetLastErrorFromErrno(errno);
      return false;
    }
    if (n == 0) break;  // cut short meanwhile: index what there is
    done += static_cast<size_t>(n);
  }
  text.resize(done);
  return true;
}

// The current index when it was built from this very version of the file (same identity, size,
// modification and change times), else null.
std::shared_ptr<const OuiIndex> CurrentIndexFor(const std::string& path, const struct stat& st) {
  std::lock_guard<std::mutex> hold(indexLock);
  if (currentIndex != nullptr && currentIndex->IsFor(path, st)) return currentIndex;
  return nullptr;
}

// Opens the list's name without opening what it leads to. The folder is walked by the shared-path
// rule; the name itself is a link into the system's data by design, in a folder that every member
// of the group may change, so it is followed, but only with O_PATH: that reaches the file without
// opening it, so a device at the end is never acted on (a watchdog armed, a tape rewound, a
// terminal made the controlling one) and a FIFO never waits. `st` is what was reached; `linked`
// tells whether it was reached through a link (or the name changed meanwhile), rather than being
// the file that stands in the folder itself.
int ListReach(const std::string& path, platform::UniqueFd& reached, struct stat& st, bool& linked) {
  std::string folder;
  std::string name;
  if (!platform::PathSplit(path, folder, name)) {
    platform::SetLastError(platform::kErrorPathNotFound);
    return kOuiCannotOpen;
  }
  platform::UniqueFd folderFd;
  if (platform::SharedFolderOpen(folder, folderFd) != platform::kErrorSuccess) {
    return kOuiCannotOpen;
  }
  reached.Reset(::openat(folderFd.Get(), name.c_str(), O_PATH | O_CLOEXEC));
  if (!reached.Valid()) {
    platform::SetLastErrorFromErrno(errno, path);
    return kOuiCannotOpen;
  }
  if (::fstat(reached.Get(), &st) != 0) {
    platform::SetLastErrorFromErrno(errno, path);
    return kOuiCannotRead;
  }
  struct stat named {};
  linked = ::fstatat(folderFd.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
           named.st_dev != st.st_dev || named.st_ino != st.st_ino;
  return kOuiDone;
}

// Reads and indexes the list that `reached` holds (a regular file, status `st`), and makes the
// result the current index. Returns an OuiResult code, with the index when it is kOuiDone.
int BuildCurrentIndex(const std::string& path, int reached, const struct stat& st, bool linked,
                      std::shared_ptr<const OuiIndex>& out) {
  // Only a file that every user may read anyway is read, so that no private file's text can come
  // back as vendor names: every user, its group's members and any user its access control list
  // names among them, may read it, and, behind a link, pass every folder on its way (a file that
  // stands in the installation folder itself is the folder's own). And only
  // one of a list's size, so that a link to some huge file cannot take the engine's memory.
  if (!platform::EveryUserMay(reached, st, platform::kMayRead)) {
    platform::SharedNameRefused(path, "a file that not every user may read");
    return kOuiCannotRead;
  }
  if (const char* closed = linked ? platform::ReachedFileFoldersClosed(reached, st) : nullptr) {
    platform::SharedNameRefused(path, closed);
    return kOuiCannotRead;
  }
  if (st.st_size > static_cast<off_t>(kOuiListMaxBytes)) {
    platform::SharedNameRefused(path, "a file larger than any list of vendors");
    return kOuiCannotRead;
  }
  const platform::UniqueFd fd = platform::ReachedFileOpen(reached, st);
  if (!fd.Valid()) return kOuiCannotRead;
  try {
    auto index = std::make_shared<OuiIndex>();
    index->path = path;
    index->device = st.st_dev;
    index->inode = st.st_ino;
    index->size = st.st_size;
    index->modified = st.st_mtim;
    index->changed = st.st_ctim;
    std::string text;
    if (!ReadWhole(fd.Get(), static_cast<size_t>(st.st_size), text)) return kOuiCannotRead;
    BuildIndex(text, *index);
    std::lock_guard<std::mutex> hold(indexLock);
    currentIndex = index;
    out = std::move(index);
    return kOuiDone;
  } catch (const std::bad_alloc&) {
    platform::SetLastError(platform::kErrorNotEnoughMemory);
    return kOuiCannotRead;
  }
}

std::string ListPath(const PathArg& installFolder) {
  std::string path;
  const bool joined =
      installFolder.IsWide()
          ? installFolder.JoinToUtf8(
                PathArg(std::u16string(std::begin(kOuiFileName), std::end(kOuiFileName) - 1)), path)
          : installFolder.JoinToUtf8(PathArg(kOuiFileName), path);
  return joined ? path : std::string();
}

}  // namespace

int OuiListLoad(const PathArg& installFolder, OuiList& list) {
  list.index = nullptr;
  const std::string path = ListPath(installFolder);
  if (path.empty()) {
    platform::SetLastError(platform::kErrorPathNotFound);
    return kOuiCannotOpen;
  }
  // The name is reached once and everything else is decided on what was reached: a list that has
  // not changed costs one walk and one fstat, since the index answers for the file.
  platform::UniqueFd reached;
  struct stat st {};
  bool linked = false;
  if (const int rc = ListReach(path, reached, st, linked); rc != kOuiDone) return rc;
  if (!S_ISREG(st.st_mode)) {
    platform::SharedNameRefused(path, platform::FileKindText(st.st_mode));
    return kOuiCannotRead;
  }
  if (st.st_size < static_cast<off_t>(kMinListBytes)) return kOuiTooSmall;
  std::shared_ptr<const OuiIndex> index = CurrentIndexFor(path, st);
  if (index == nullptr) {
    if (const int built = BuildCurrentIndex(path, reached.Get(), st, linked, index);
        built != kOuiDone) {
      return built;
    }
  }
  list.index = std::move(index);
  return kOuiDone;
}

void OuiListFind(const OuiList& list, const uint8_t* mac, char* out, size_t outBytes) {
  if (list.index == nullptr || mac == nullptr || out == nullptr || outBytes == 0) return;
  const OuiIndex& index = *list.index;
  const uint32_t prefix = (uint32_t{mac[0]} << 16) | (uint32_t{mac[1]} << 8) | mac[2];
  const auto it =
      std::lower_bound(index.names.begin(), index.names.end(), prefix,
                       [](const OuiName& entry, uint32_t key) { return entry.prefix < key; });
  if (it == index.names.end() || it->prefix != prefix) return;
  const std::string_view name(index.pool.data() + it->offset, it->length);
  const size_t length = SjisTruncate(name, outBytes - 1);
  std::memcpy(out, name.data(), length);
  out[length] = '\0';
}

int OuiLookup(const PathArg& installFolder, const uint8_t* mac, char* out, size_t outBytes) {
  if (mac == nullptr || out == nullptr || outBytes == 0) return kLibNullArgument;
  OuiList list;
  if (const int rc = OuiListLoad(installFolder, list); rc != kOuiDone) return rc;
  OuiListFind(list, mac, out, outBytes);
  return kOuiDone;
}

const char* OuiSearchText(const char* key, const char* text, size_t textLength,
                          char (&out)[kOuiNameBytes]) {
  if (key == nullptr || text == nullptr || textLength == 0) return nullptr;
  const size_t m = std::strlen(key);
  if (m == 0 || m > textLength) return nullptr;
  const auto* k = reinterpret_cast<const unsigned char*>(key);
  const auto* t = reinterpret_cast<const unsigned char*>(text);

  // Boyer-Moore-Horspool: shift by the table entry of the text byte under the key's last byte.
  std::array<size_t, 256> shift;
  shift.fill(m);
  for (size_t i = 0; i + 1 < m; ++i) shift[k[i]] = m - 1 - i;
  size_t p = m - 1;
  bool found = false;
  while (p < textLength) {
    if (t[p] == k[m - 1]) {
      size_t i = 1;
      while (i < m && t[p - i] == k[m - 1 - i]) ++i;
      if (i == m) {
        found = true;
        break;
      }
    }
    p += shift[t[p]];
  }
  if (!found) return nullptr;

  // The name belongs to the matched line: "(hex)" and the name are looked for up to its end, so
  // that a key inside some other text never takes the name of a later line.
  const std::string_view all(text, textLength);
  const size_t after = p + 1;
  const size_t end = LineEnd(all, after);
  const size_t mark = all.substr(0, end).find(kHexMark, after);
  out[0] = '\0';
  if (mark == std::string_view::npos) return out;
  const std::string_view name =
      NameAfterMark(all.substr(mark + kHexMark.size(), end - mark - kHexMark.size()));
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
  return out;
}

}  // namespace kestrin
