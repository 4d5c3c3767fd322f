#pragma once
// The test network's last line of cleanup: a small process that outlives the test if it must.
//
// Before a namespace or a scratch folder is made, its name goes to the reaper over a socket. When
// the socket closes, however the test process ended (return, exception, failed assertion, abort,
// SIGKILL), the reaper ends every process left in those namespaces, deletes the namespaces and
// removes the folders. The normal teardown uses the same road and waits for it to finish, so no
// test ever sees another's leftovers.

#include <sys/types.h>

#include <string>

#include "platform/unique_fd.h"

namespace kestrin::lab {

class LabReaper {
 public:
  LabReaper() = default;
  LabReaper(const LabReaper&) = delete;
  LabReaper& operator=(const LabReaper&) = delete;
  ~LabReaper() { Finish(); }

  // Starts the reaper process. Returns false with the reason in `error`.
  bool Start(std::string* error);
  // Hands the reaper a namespace to delete (with every process in it) or a folder to remove.
  // Names must be plain: letters, digits, '-', '_', '.', '/'.
  bool TrackNamespace(const std::string& name);
  bool TrackFolder(const std::string& path);
  // Closes the socket and waits until the reaper has removed everything it was given.
  void Finish();

 private:
  bool Send(const std::string& line);

  platform::UniqueFd channel_;
  pid_t pid_ = -1;
};

}  // namespace kestrin::lab
