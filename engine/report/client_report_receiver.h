#pragma once
// The receiver of client disk reports: a non-blocking UDP socket on every local address, polled
// by the report worker (Reports_Print), handing each acceptable datagram to the report workers.
//
// A datagram is taken only when it is longer than 512 bytes, fits the 40,960-byte buffer and its
// size (as the kernel reports it, so a datagram cut to the buffer is seen as too long) equals its
// total-length field; anything else is dropped without a trace. The workers learn the address it
// came from, which bounds what one sender may hold of the queue and of the new folders, and
// whether its MAC text names a device of the engine's stored list (installation folder) and the
// kernel holds that MAC for the address on the link the datagram came in on
// (engine/report/known_clients.h), which gives it its kind's share of the places, folders and disk
// whatever others send.
//
// The port is the configuration's "ClientReportPort" value in the engine's section (1..65535),
// 22601 without one; tests give a free port on loopback.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/report/client_report_pool.h"
#include "engine/report/known_clients.h"
#include "platform/unique_fd.h"

namespace kestrin {

inline constexpr char kValueClientReportPort[] = "ClientReportPort";
// The most datagrams one call of Receive takes, so that the loop that polls goes on.
inline constexpr size_t kClientReportBurst = 64;
// The socket's receive queue, in bytes: a few hundred reports.
inline constexpr int kClientReportReceiveBuffer = 1 << 20;

// The port from the configuration: kClientReportPort when the value is missing or empty, 0 when
// it is no port number.
uint16_t ClientReportPortRead();

class ClientReportReceiver {
 public:
  // The reports go to `store` (ClientReport_Thread) on the report workers; `finished` (tests) is
  // told of each one's code. `neighbours` tells the MAC that the neighbour entry of a source
  // address holds (tests on loopback, where the kernel keeps none, give their own).
  explicit ClientReportReceiver(ClientReportPool::Store store,
                                ClientReportPool::Finished finished = {},
                                NeighbourMacRead neighbours = KernelNeighbourMac);

  // Binds the socket to `port` and starts the workers. Returns 0, or the Windows Sockets error
  // (kWsaNotEnoughMemory when no worker could start); nothing is received after a failure.
  uint32_t Open(uint16_t port);

  // The socket to poll for reading; -1 while not open.
  int Fd() const { return socket_.Get(); }

  // Takes the datagrams that wait (at most kClientReportBurst), after logging the count of folders
  // refused since the last line when it is due. Returns how many were handed to the workers.
  size_t Receive();

  // Closes the socket and stops the workers: reports that wait are dropped, the ones being stored
  // are finished first. The count of folders refused since the last line is logged.
  void Close();

 private:
  const ClientReportPool::Store store_;
  const ClientReportPool::Finished finished_;
  platform::UniqueFd socket_;
  std::vector<uint8_t> buffer_;
  std::unique_ptr<ClientReportPool> pool_;
  KnownClients known_;
};

// Opens `receiver` on the configured port for the report worker, logging why when it cannot.
// False when no client report will be received.
bool ClientReportReceiverStart(ClientReportReceiver& receiver);

}  // namespace kestrin
