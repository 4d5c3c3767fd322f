// The engine's command loop while allowed senders try to slow it: 1,000 "S3" datagrams a second
// from a process that is not the engine, five control connections that send nothing (each made
// again as soon as the engine gives it up), and a manager that stops reading its slot. The real
// holdvane runs in a temp folder with no hub registered, so nothing goes onto the network.
//
// Three rounds, the flood and the idle connections throughout:
// - "I1" round trips while the manager reads (target: p99 at most 100 ms);
// - the manager stops reading and sends 40 "S2" whose replies nobody takes, then "A1" hub polls:
//   the time until each poll's marker appears shows how long the loop is held up;
// - the manager reads again: "I1" round trips (target: p99 at most 100 ms).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/instance_mutex.h"
#include "common/mailslot_message.h"
#include "common/poll_marker.h"
#include "common/service_control.h"
#include "platform/mailslot.h"
#include "platform/named_mutex.h"
#include "platform/run_folder.h"
#include "platform/unique_fd.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using namespace kestrin;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kFloodPerSecond = 1000;
constexpr int kIdleConnections = 5;
constexpr int kUnreadReplies = 40;
constexpr int kSamples = 200;

// ---- The engine and its manager ------------------------------------------------------------

struct Manager {
  platform::NamedMutex mutex;
  platform::MailslotReceiver slot;
};
Manager manager;
pid_t engine = -1;

MailslotMessage Request(std::string_view code) {
  MailslotMessage request{};
  MailslotCodeSet(request, code);
  return request;
}

bool Send(const MailslotMessage& request) {
  uint32_t error = 0;
  return MailslotWrite(request, &error) == 0;
}

// The next message on the manager's slot whose code starts with `code`, within `wait`.
std::optional<MailslotMessage> Await(std::string_view code, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (Clock::now() < deadline) {
    MailslotMessage message;
    uint32_t error = 0;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (MailslotRead(manager.slot, message, static_cast<int>(std::max<int64_t>(left.count(), 1)),
                     nullptr, &error) != 0) {
      continue;
    }
    if (std::string_view(&message.letter, code.size()) == code) return message;
  }
  return std::nullopt;
}

void Drain() {
  MailslotMessage message;
  uint32_t error = 0;
  while (MailslotRead(manager.slot, message, 0, nullptr, &error) == 0) {
  }
}

// ---- The load ----------------------------------------------------------------------------------

std::atomic<bool> loadRunning{false};
std::atomic<uint64_t> floodSent{0};

// "S3" relays from this process, paced at kFloodPerSecond. A send that meets a full queue waits
// no more than 1 ms, so the pace holds whatever the engine does.
void Flood() {
  MailslotMessage relay = Request("S3T0");
  MailslotCodeSet(relay, {}, "91");
  auto next = Clock::now();
  while (loadRunning) {
    next += std::chrono::microseconds(1'000'000 / kFloodPerSecond);
    uint32_t error = 0;
    if (MailslotWrite(relay, kEngineSlotName, &error, 1) == 0) ++floodSent;
    std::this_thread::sleep_until(next);
  }
}

platform::UniqueFd ControlConnect() {
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = platform::RunObjectPath(kServiceControlSocketName);
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd.Reset();
  return fd;
}

// Connections that send nothing; one the engine closes is opened again at once.
void IdleConnections() {
  std::vector<platform::UniqueFd> idle(kIdleConnections);
  while (loadRunning) {
    for (auto& fd : idle) {
      if (!fd) fd = ControlConnect();
    }
    std::vector<pollfd> fds;
    for (auto& fd : idle) fds.push_back({fd.Get(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents != 0) idle[i].Reset();  // closed by the engine
    }
  }
}

// ---- Figures -----------------------------------------------------------------------------------

struct Figures {
  double p50 = 0, p99 = 0, max = 0;
  int lost = 0;
};

Figures Percentiles(std::vector<double> ms, int lost) {
  Figures f;
  f.lost = lost;
  if (ms.empty()) return f;
  std::sort(ms.begin(), ms.end());
  f.p50 = ms[ms.size() / 2];
  f.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  f.max = ms.back();
  return f;
}

void Report(benchmark::State& state, const Figures& f) {
  state.counters["p50_ms"] = f.p50;
  state.counters["p99_ms"] = f.p99;
  state.counters["max_ms"] = f.max;
  state.counters["lost"] = f.lost;
}

// "I1" round trips, one every 10 ms.
Figures StateRoundTrips() {
  std::vector<double> ms;
  int lost = 0;
  for (int i = 0; i < kSamples; ++i) {
    const auto start = Clock::now();
    if (!Send(Request("I100")) || !Await("I1", 2s)) {
      ++lost;
      continue;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    std::this_thread::sleep_for(10ms);
  }
  return Percentiles(ms, lost);
}

// Sends "A1" with a marker and waits for the marker; the time it took, or -1.
double PollRoundTrip(int n) {
  const std::string marker = PollMarkerFolderPath() + "/bench." + std::to_string(n);
  MailslotMessage request = Request("A100");
  request.body.pollRequest.switchId = 1;
  std::memcpy(request.body.pollRequest.markerPath, marker.data(),
              std::min(marker.size(), sizeof request.body.pollRequest.markerPath - 1));
  const auto start = Clock::now();
  if (!Send(request)) return -1;
  while (::access(marker.c_str(), F_OK) != 0) {
    if (Clock::now() - start > 30s) return -1;
    std::this_thread::sleep_for(200us);
  }
  ::unlink(marker.c_str());
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_StateWhileTheManagerReads(benchmark::State& state) {
  for (auto _ : state) {
    Drain();
    const auto start = Clock::now();
    const Figures f = StateRoundTrips();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    Report(state, f);
    std::printf(
        "I1 while the manager reads: p50 %.2f ms, p99 %.2f ms, max %.2f ms, lost %d"
        " (target p99 <= 100 ms)\n",
        f.p50, f.p99, f.max, f.lost);
  }
}

void BM_PollsWhileTheManagerDoesNotRead(benchmark::State& state) {
  for (auto _ : state) {
    // The manager sends and stops reading: nobody takes these replies.
    const auto start = Clock::now();
    for (int i = 0; i < kUnreadReplies; ++i) Send(Request("S2M0"));
    // From the first of those requests until the marker of a poll sent after them.
    const double marker = PollRoundTrip(-1);
    const double afterUnread =
        marker < 0 ? -1 : std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::vector<double> ms;
    int lost = 0;
    for (int i = 0; i < kSamples; ++i) {
      if (i % 20 == 0) Send(Request("S2M0"));  // a further reply that nobody takes
      const double one = PollRoundTrip(i);
      if (one < 0) {
        ++lost;
      } else {
        ms.push_back(one);
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    const Figures f = Percentiles(ms, lost);
    Report(state, f);
    state.counters["after_40_unread_ms"] = afterUnread;
    std::printf(
        "A1 while the manager does not read: %d unread replies and a poll %.2f ms;"
        " p50 %.2f ms, p99 %.2f ms, max %.2f ms, lost %d\n",
        kUnreadReplies, afterUnread, f.p50, f.p99, f.max, f.lost);
  }
}

void BM_StateOnceTheManagerReadsAgain(benchmark::State& state) {
  BM_StateWhileTheManagerReads(state);
}

BENCHMARK(BM_StateWhileTheManagerReads)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PollsWhileTheManagerDoesNotRead)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_StateOnceTheManagerReadsAgain)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

bool EngineStart(const std::string& program) {
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  if (posix_spawn(&engine, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  return Await("R1", 60s).has_value();
}

void EngineStop() {
  if (engine <= 0) return;
  Send(Request("E100"));
  for (int i = 0; i < 3000; ++i) {
    if (::waitpid(engine, nullptr, WNOHANG) == engine) return;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(engine, SIGKILL);
  ::waitpid(engine, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  testing::TempDir dir;
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  testing::ScopedEnv run(platform::kRunFolderEnvVar, dir.File("run"));
  ::unsetenv("NOTIFY_SOCKET");
  if (InstanceMutexCreate(kManagerMutexName, manager.mutex) != 0) {
    std::fprintf(stderr, "cannot hold the manager's mutex\n");
    return 1;
  }
  uint32_t error = 0;
  if (MailslotCreate(MailslotOwner::kManager, manager.slot, &error) != 0) {
    std::fprintf(stderr, "cannot make the manager's slot (%u)\n", error);
    return 1;
  }
  if (!EngineStart(std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane")) {
    std::fprintf(stderr, "holdvane did not become ready (no network adapter here?)\n");
    EngineStop();
    return 1;
  }
  loadRunning = true;
  std::thread flood(Flood);
  std::thread idle(IdleConnections);
  std::this_thread::sleep_for(500ms);  // the flood under way

  const auto start = Clock::now();
  benchmark::RunSpecifiedBenchmarks();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  loadRunning = false;
  flood.join();
  idle.join();
  std::printf("\"S3\" sent: %.0f a second\n", static_cast<double>(floodSent) / (seconds + 0.5));
  Drain();
  EngineStop();
  benchmark::Shutdown();
  return 0;
}
