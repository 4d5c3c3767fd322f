#pragma once
// A helper program that answers one line per question: started with posix_spawn (never through a
// shell), its standard input and output one end of a socket pair, its standard error on
// /dev/null, an empty environment. The owner writes a question, then reads the answer line with a
// deadline and a bound on its length; a helper that misses the deadline, ends, or sends more than
// the bound is killed and reaped at once, so no question ever waits longer than its deadline and
// no helper outlives its owner.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace kestrin::platform {

enum class HelperExchange {
  kAnswered,     // a whole line came
  kNotStarted,   // the helper cannot be started
  kDeadline,     // no whole line before the deadline: the helper was killed
  kEnded,        // the helper closed its output or died before the line ended: reaped
  kTooLong,      // the line passed the bound: the helper was killed
  kWriteFailed,  // the question could not be written: the helper was killed
};

class LineHelper {
 public:
  // argv[0] is the path of the program (not searched on PATH).
  explicit LineHelper(std::vector<std::string> argv);
  // Ends a running helper: closes its input, then kills and reaps it.
  ~LineHelper();
  LineHelper(const LineHelper&) = delete;
  LineHelper& operator=(const LineHelper&) = delete;

  // Writes `question` (which ends with its own line end) and waits until `deadline` for one line
  // of at most maxLine bytes; `line` receives it without its line end. Starts the helper first
  // when none runs. Any outcome but kAnswered leaves no helper running, so the next exchange
  // starts a fresh one.
  HelperExchange Exchange(std::string_view question, std::chrono::steady_clock::time_point deadline,
                          size_t maxLine, std::string& line);

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Kills the helper, if one runs, and reaps it.
  void Stop();

 private:
  bool Start();

  std::vector<std::string> argv_;
  pid_t pid_ = -1;
  UniqueFd socket_;
  std::string pending_;  // bytes after the last line end read so far
};

}  // namespace kestrin::platform
