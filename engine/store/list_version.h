#pragma once
// Which file a stored list's name held when the list was read, so that a long job (the history
// deletion) can read the lists and work out its change without DataLock, and ask once it holds
// DataLock whether each list is still the one it read. Every writer of the lists replaces them
// whole, renaming a new file over the name, so a change gives the name another file; the file read
// is held open meanwhile, so that no new file can take its number. Its size and time are compared
// too, for a writer that changed it in place.

#include <sys/stat.h>

#include <string>

#include "platform/unique_fd.h"

namespace kestrin {

class ListVersion {
 public:
  // Takes the file that `path` names now: none when it is missing. A name that cannot be opened
  // as a regular file (a link, a FIFO) is never current.
  void Take(const std::u16string& path);
  // Whether the name still holds the file taken, unchanged, or still none.
  bool Current() const;

 private:
  enum class Held { kNothing, kFile, kMissing };
  Held held_ = Held::kNothing;
  std::string path_;
  platform::UniqueFd fd_;
  struct stat taken_ {};
};

}  // namespace kestrin
