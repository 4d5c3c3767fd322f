#include "platform/line_helper.h"

#include <signal.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/poll_wait.h"
#include "platform/process_spawn.h"

namespace kestrin::platform {

LineHelper::LineHelper(std::vector<std::string> argv) : argv_(std::move(argv)) {}

LineHelper::~LineHelper() { Stop(); }

bool LineHelper::Start() {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  UniqueFd ours(pair[0]);
  UniqueFd theirs(pair[1]);
  SpawnOptions options;
  options.stdioFd = theirs.Get();
  options.emptyEnvironment = true;
  pid_t pid = -1;
  if (ProcessSpawn(argv_, options, pid) != 0) return false;
  pid_ = pid;
  socket_ = std::move(ours);
  pending_.clear();
  return true;
}

void LineHelper::Stop() {
  socket_.Reset();
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ProcessWait(pid_);
  pid_ = -1;
  pending_.clear();
}

HelperExchange LineHelper::Exchange(std::string_view question,
                                    std::chrono::steady_clock::time_point deadline, size_t maxLine,
                                    std::string& line) {
  line.clear();
  if (pid_ <= 0 && !Start()) return HelperExchange::kNotStarted;

  // A question of one line fits the socket's buffer many times over: it never waits here.
  size_t sent = 0;
  while (sent < question.size()) {
    const ssize_t n = ::send(socket_.Get(), question.data() + sent, question.size() - sent,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Stop();
      return HelperExchange::kWriteFailed;
    }
    sent += static_cast<size_t>(n);
  }

  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      if (end > maxLine) break;
      line.assign(pending_, 0, end);
      pending_.erase(0, end + 1);
      return HelperExchange::kAnswered;
    }
    if (pending_.size() > maxLine) break;

    pollfd p{socket_.Get(), POLLIN, 0};
    const int ready = PollUntil(&p, 1, deadline);
    if (ready == 0) {
      Stop();
      return HelperExchange::kDeadline;
    }
    char buffer[512];
    const ssize_t n = ready < 0 ? -1 : ::recv(socket_.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      Stop();
      return HelperExchange::kEnded;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }
  Stop();
  return HelperExchange::kTooLong;
}

}  // namespace kestrin::platform
