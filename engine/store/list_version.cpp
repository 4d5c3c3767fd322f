#include "engine/store/list_version.h"

#include <cerrno>

#include "common/file_open.h"
#include "common/lib_error.h"
#include "common/path_arg.h"

namespace kestrin {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

void ListVersion::Take(const std::u16string& path) {
  held_ = Held::kNothing;
  fd_.Reset();
  path_.clear();
  if (path.empty() || !PathArg(path).ToUtf8(path_)) return;
  uint32_t error = 0;
  const int opened = FileOpenForReading(path_, fd_, &error);
  if (opened == kLibOpenFileNotFound) {
    held_ = Held::kMissing;
  } else if (opened == kLibSuccess && ::fstat(fd_.Get(), &taken_) == 0) {
    held_ = Held::kFile;
  }
}

bool ListVersion::Current() const {
  struct stat now {};
  switch (held_) {
    case Held::kMissing:
      return ::lstat(path_.c_str(), &now) != 0 && errno == ENOENT;
    case Held::kFile: {
      struct stat held {};
      return ::lstat(path_.c_str(), &now) == 0 && ::fstat(fd_.Get(), &held) == 0 &&
             SameFile(now, taken_) && SameFile(held, taken_);
    }
    default:
      return false;
  }
}

}  // namespace kestrin
