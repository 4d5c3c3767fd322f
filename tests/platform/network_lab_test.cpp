// The platform's network layer on a real network: the neighbour and interface tables over
// netlink, the flush of one interface's dynamic neighbours, and ICMP echo on both kinds of socket,
// all from inside a lab's engine namespace.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include "platform/icmp_echo.h"
#include "platform/neighbour_table.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "tests/lab/lab_fixture.h"

namespace kestrin::platform {
namespace {

using lab::Host;
using lab::Lab;
using lab::LabSpec;

uint32_t Net(const std::string& text) {
  in_addr a{};
  inet_pton(AF_INET, text.c_str(), &a);
  return a.s_addr;
}

// Two switches on two subnets; on the first an answering and a quiet host, on the second one
// answering host. 198.18.0.12 and 198.18.1.12 are nobody's.
LabSpec TwoSegments() {
  LabSpec spec;
  spec.switches.resize(2);
  spec.switches[0].snmp.reset();
  spec.switches[0].hosts = {Host("198.18.0.10"), Host("198.18.0.11", false)};
  spec.switches[1].snmp.reset();
  spec.switches[1].subnet = "198.18.1.0/24";
  spec.switches[1].hosts = {Host("198.18.1.10")};
  return spec;
}

class NetworkLabTest : public lab::LabTest {
 protected:
  static void SetUpTestSuite() {
    if (lab::LabSkipReason().empty() && lab::LabSetupProblem().empty()) {
      lab_ = new Lab(TwoSegments());
    }
  }
  static void TearDownTestSuite() {
    delete lab_;
    lab_ = nullptr;
  }
  void SetUp() override {
    LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(lab_, nullptr) << "the lab could not be built";
    // Every test starts from an empty neighbour table.
    for (const auto& sw : lab_->Switches()) {
      lab_->Run(lab_->EngineNamespace(), {"ip", "neigh", "flush", "dev", sw.engineInterface});
    }
  }
  static Lab* lab_;
};
Lab* NetworkLabTest::lab_ = nullptr;

struct Outcome {
  int completions = 0;
  bool answered = false;
};

// Pings each address once through one session and drains it; outcomes by token.
std::vector<Outcome> PingAll(IcmpSocketChoice choice, const std::vector<std::string>& addresses,
                             bool* raw = nullptr) {
  std::vector<Outcome> outcomes(addresses.size());
  IcmpEchoSession session;
  EXPECT_EQ(session.Open(choice), kErrorSuccess);
  if (raw) *raw = session.UsesRawSocket();
  const uint8_t data[4] = {};
  for (size_t i = 0; i < addresses.size(); ++i) session.Send(Net(addresses[i]), data, i, 1000);
  auto complete = [&](size_t token, bool answered) {
    outcomes[token].completions++;
    outcomes[token].answered = answered;
  };
  while (session.Outstanding() > 0) session.Poll(100, complete);
  session.Poll(200, complete);  // nothing may complete twice
  return outcomes;
}

TEST_F(NetworkLabTest, EchoCompletesEveryRequestOnceOnBothSockets) {
  const std::vector<std::string> addresses = {"198.18.0.10", "198.18.0.11", "198.18.0.12",
                                              "198.18.1.10", "198.18.0.10"};
  const bool answered[] = {true, false, false, true, true};
  for (const IcmpSocketChoice choice :
       {IcmpSocketChoice::kPingThenRaw, IcmpSocketChoice::kRawOnly}) {
    bool raw = false;
    std::vector<Outcome> outcomes;
    lab_->RunInEngine([&] { outcomes = PingAll(choice, addresses, &raw); });
    SCOPED_TRACE(raw ? "raw socket" : "ping socket");
    EXPECT_EQ(raw, choice == IcmpSocketChoice::kRawOnly);
    for (size_t i = 0; i < addresses.size(); ++i) {
      SCOPED_TRACE(addresses[i]);
      EXPECT_EQ(outcomes[i].completions, 1);
      EXPECT_EQ(outcomes[i].answered, answered[i]);
    }
  }
}

// Sends an echo reply with `identifierNet` and `sequence` from `from` to `to`, as a raw packet.
void ForgeReply(const std::string& from, const std::string& to, uint16_t identifierNet,
                uint16_t sequence) {
  UniqueFd fd(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
  ASSERT_TRUE(fd.Valid());
  uint8_t m[12] = {
      0, 0, 0, 0, 0, 0, static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)};
  std::memcpy(m + 4, &identifierNet, 2);
  uint32_t sum = 0;
  for (size_t i = 0; i < sizeof m; i += 2) sum += static_cast<uint32_t>(m[i] << 8 | m[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  m[2] = static_cast<uint8_t>(~sum >> 8);
  m[3] = static_cast<uint8_t>(~sum);
  sockaddr_in local{AF_INET, 0, {Net(from)}, {}};
  ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local);
  sockaddr_in remote{AF_INET, 0, {Net(to)}, {}};
  ASSERT_EQ(::sendto(fd.Get(), m, sizeof m, 0, reinterpret_cast<sockaddr*>(&remote), sizeof remote),
            static_cast<ssize_t>(sizeof m));
}

TEST_F(NetworkLabTest, ReplyFromAnAddressNotAskedIsIgnored) {
  for (const IcmpSocketChoice choice :
       {IcmpSocketChoice::kPingThenRaw, IcmpSocketChoice::kRawOnly}) {
    SCOPED_TRACE(choice == IcmpSocketChoice::kRawOnly ? "raw socket" : "ping socket");
    IcmpEchoSession session;
    uint16_t identifier = 0, sequence = 0;
    lab_->RunInEngine([&] {
      ASSERT_EQ(session.Open(choice), kErrorSuccess);
      const uint8_t data[4] = {};
      session.Send(Net("198.18.0.11"), data, 0, 1000);  // the quiet host never answers
      identifier = session.IdentifierNet();
      sequence = session.LastSequence();
    });
    // The answering host forges the quiet host's reply: right identifier and sequence, wrong
    // source.
    const auto& other = lab_->Hosts()[0];
    lab::RunInNamespace(
        other.namespaceName, [&] { ForgeReply(other.address, "198.18.0.1", identifier, sequence); },
        nullptr);
    int completions = 0;
    bool answered = true;
    lab_->RunInEngine([&] {
      while (session.Outstanding() > 0) {
        session.Poll(100, [&](size_t, bool a) {
          ++completions;
          answered = a;
        });
      }
    });
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(answered);
  }
}

TEST_F(NetworkLabTest, SequenceNumbersWrapSafelyPastSixtyFiveThousandRequests) {
  // 70,000 requests to three addresses in one session: every one completes once, and every one
  // to the answering host is answered however the sequence numbers wrapped.
  const std::string targets[] = {"198.18.0.10", "198.18.0.11", "198.18.1.10"};
  constexpr size_t kRequests = 70000;
  std::vector<uint8_t> completions(kRequests, 0);
  size_t answered = 0;
  lab_->RunInEngine([&] {
    IcmpEchoSession session;
    ASSERT_EQ(session.Open(), kErrorSuccess);
    const uint8_t data[4] = {};
    auto complete = [&](size_t token, bool a) {
      completions[token]++;
      answered += a ? 1 : 0;
    };
    for (size_t i = 0; i < kRequests; ++i) {
      session.Send(Net(targets[i % 3]), data, i, 3000);
      if (i % 64 == 63) session.Poll(1, complete);  // pace the sending as the probes do
    }
    while (session.Outstanding() > 0) session.Poll(100, complete);
  });
  EXPECT_EQ(std::count(completions.begin(), completions.end(), 1), static_cast<long>(kRequests));
  // The quiet host answers nothing; the answering hosts most (a burst may overflow a queue).
  EXPECT_LE(answered, kRequests * 2 / 3 + 1);
  EXPECT_GT(answered, kRequests / 2);
}

// The engine namespace's neighbour rows by address text, and its interfaces by name.
std::map<std::string, IpNetRow> NeighbourRows(const Lab& lab) {
  std::map<std::string, IpNetRow> rows;
  lab.RunInEngine([&] {
    std::vector<IpNetRow> table;
    ASSERT_EQ(IpNetTableRead(table), kErrorSuccess);
    for (const IpNetRow& row : table) {
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, &row.addressNet, text, sizeof text);
      rows[text] = row;
    }
  });
  return rows;
}

std::map<std::string, InterfaceRow> Interfaces(const Lab& lab) {
  std::map<std::string, InterfaceRow> rows;
  lab.RunInEngine([&] {
    std::vector<InterfaceRow> table;
    ASSERT_EQ(InterfaceTableRead(table), kErrorSuccess);
    for (const InterfaceRow& row : table) rows[row.name] = row;
  });
  return rows;
}

void Ping(const Lab& lab, const std::string& address) {
  lab.Run(lab.EngineNamespace(), {"ping", "-c", "1", "-W", "1", address});
}

TEST_F(NetworkLabTest, InterfaceTableNamesEthernetAndLoopback) {
  const auto interfaces = Interfaces(*lab_);
  ASSERT_EQ(interfaces.size(), 3u);
  ASSERT_EQ(interfaces.count("lo"), 1u);
  EXPECT_EQ(interfaces.at("lo").type, kInterfaceTypeLoopback);
  for (const auto& sw : lab_->Switches()) {
    SCOPED_TRACE(sw.engineInterface);
    ASSERT_EQ(interfaces.count(sw.engineInterface), 1u);
    EXPECT_EQ(interfaces.at(sw.engineInterface).type, kInterfaceTypeEthernet);
    EXPECT_NE(interfaces.at(sw.engineInterface).index, 0u);
  }
}

TEST_F(NetworkLabTest, NeighbourTableShowsWhoAnsweredArp) {
  for (const char* address : {"198.18.0.10", "198.18.0.11", "198.18.0.12"}) Ping(*lab_, address);
  const auto rows = NeighbourRows(*lab_);
  const uint32_t first = Interfaces(*lab_).at(lab_->Switches()[0].engineInterface).index;
  for (size_t h = 0; h < 2; ++h) {  // the quiet host answers ARP like the other
    const auto& host = lab_->Hosts()[h];
    SCOPED_TRACE(host.address);
    ASSERT_EQ(rows.count(host.address), 1u);
    const IpNetRow& row = rows.at(host.address);
    EXPECT_EQ(row.type, kIpNetTypeDynamic);
    EXPECT_EQ(row.interfaceIndex, first);
    ASSERT_EQ(row.physicalAddressLength, 6u);
    EXPECT_TRUE(std::equal(host.mac.begin(), host.mac.end(), row.physicalAddress));
  }
  // Nobody answered for the free address: no row, or an invalid one without a MAC.
  if (rows.count("198.18.0.12") != 0) {
    EXPECT_EQ(rows.at("198.18.0.12").type, kIpNetTypeInvalid);
    EXPECT_EQ(rows.at("198.18.0.12").physicalAddressLength, 0u);
  }
}

// One entry is read by its address on the interface it is on, and only there.
TEST_F(NetworkLabTest, OneNeighbourEntryIsReadOnItsOwnInterfaceAlone) {
  Ping(*lab_, "198.18.0.10");
  const auto interfaces = Interfaces(*lab_);
  const uint32_t first = interfaces.at(lab_->Switches()[0].engineInterface).index;
  const uint32_t second = interfaces.at(lab_->Switches()[1].engineInterface).index;
  const auto& host = lab_->Hosts()[0];
  enum Expected { kFound, kNoEntry, kFailure };
  struct Case {
    const char* what;
    uint32_t interfaceIndex;
    const char* address;
    Expected expected;
  };
  const Case cases[] = {
      {"the host's entry", first, "198.18.0.10", kFound},
      {"its address on the other interface", second, "198.18.0.10", kNoEntry},
      {"an address nobody asked for", first, "198.18.0.13", kNoEntry},
      {"an interface that does not exist", 99999, "198.18.0.10", kFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IpNetRow row;
    row.type = kIpNetTypeStatic;
    uint32_t result = 0;
    lab_->RunInEngine([&] { result = IpNetEntryRead(c.interfaceIndex, Net(c.address), row); });
    if (c.expected == kFound) {
      ASSERT_EQ(result, kErrorSuccess);
      EXPECT_EQ(row.interfaceIndex, first);
      EXPECT_EQ(row.addressNet, Net(c.address));
      EXPECT_EQ(row.type, kIpNetTypeDynamic);
      ASSERT_EQ(row.physicalAddressLength, 6u);
      EXPECT_TRUE(std::equal(host.mac.begin(), host.mac.end(), row.physicalAddress));
      continue;
    }
    if (c.expected == kNoEntry) {
      EXPECT_EQ(result, kErrorFileNotFound);
    } else {
      EXPECT_NE(result, kErrorSuccess);
    }
    EXPECT_EQ(row.physicalAddressLength, 0u);
    EXPECT_EQ(row.type, kIpNetTypeOther);
  }
}

TEST_F(NetworkLabTest, FlushEmptiesDynamicEntriesOfOneInterfaceAndKeepsPermanentOnes) {
  const auto& first = lab_->Switches()[0];
  for (const char* address : {"198.18.0.10", "198.18.0.11", "198.18.0.12", "198.18.1.10"}) {
    Ping(*lab_, address);
  }
  ASSERT_EQ(lab_->Run(lab_->EngineNamespace(),
                      {"ip", "neigh", "add", "198.18.0.99", "lladdr", "02:00:00:00:00:99", "nud",
                       "permanent", "dev", first.engineInterface})
                .exitCode,
            0);
  const uint32_t index = Interfaces(*lab_).at(first.engineInterface).index;
  uint32_t result = 1;
  lab_->RunInEngine([&] { result = IpNetTableFlush(index); });
  EXPECT_EQ(result, kErrorSuccess);

  const auto rows = NeighbourRows(*lab_);
  for (const auto& [address, row] : rows) {
    if (row.interfaceIndex == index) {
      EXPECT_EQ(address, "198.18.0.99");
    }
  }
  ASSERT_EQ(rows.count("198.18.0.99"), 1u);
  EXPECT_EQ(rows.at("198.18.0.99").type, kIpNetTypeStatic);
  ASSERT_EQ(rows.count("198.18.1.10"), 1u);  // the other interface keeps its entries
  EXPECT_EQ(rows.at("198.18.1.10").type, kIpNetTypeDynamic);
  lab_->Run(lab_->EngineNamespace(),
            {"ip", "neigh", "del", "198.18.0.99", "dev", first.engineInterface});
}

}  // namespace
}  // namespace kestrin::platform
