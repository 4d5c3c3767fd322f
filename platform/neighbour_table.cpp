#include "platform/neighbour_table.h"

#include <linux/if_arp.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/netlink.h"
#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

uint32_t RowType(uint16_t state) {
  if (state & (NUD_PERMANENT | NUD_NOARP)) return kIpNetTypeStatic;
  if (state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE)) return kIpNetTypeDynamic;
  return kIpNetTypeInvalid;  // none, incomplete, failed
}

struct NeighbourRequest {
  nlmsghdr header;
  ndmsg body;
  rtattr destinationAttribute;
  uint32_t destination;
};

static_assert(offsetof(NeighbourRequest, destinationAttribute) == NLMSG_LENGTH(sizeof(ndmsg)));
static_assert(sizeof(NeighbourRequest) == NLMSG_LENGTH(sizeof(ndmsg)) + RTA_LENGTH(4));

NeighbourRequest NeighbourMessage(uint16_t type) {
  NeighbourRequest request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
  request.header.nlmsg_type = type;
  request.body.ndm_family = AF_INET;
  return request;
}

// A request about the one entry of `addressNet` on the interface `interfaceIndex`.
NeighbourRequest NeighbourEntryMessage(uint16_t type, uint32_t interfaceIndex,
                                       uint32_t addressNet) {
  NeighbourRequest request = NeighbourMessage(type);
  request.header.nlmsg_len = sizeof request;
  request.body.ndm_ifindex = static_cast<int>(interfaceIndex);
  request.destinationAttribute.rta_type = NDA_DST;
  request.destinationAttribute.rta_len = RTA_LENGTH(sizeof(uint32_t));
  request.destination = addressNet;
  return request;
}

// The row of a neighbour message of the IPv4 table, or false when it is none.
bool NeighbourRow(const nlmsghdr& message, IpNetRow& row) {
  if (message.nlmsg_type != RTM_NEWNEIGH || message.nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg))) {
    return false;
  }
  ndmsg body;
  std::memcpy(&body, NLMSG_DATA(&message), sizeof body);
  if (body.ndm_family != AF_INET) return false;
  row = IpNetRow{};
  row.interfaceIndex = static_cast<uint32_t>(body.ndm_ifindex);
  row.type = RowType(body.ndm_state);
  bool hasAddress = false;
  NetlinkAttributes(message, sizeof(ndmsg), [&](uint16_t type, const void* data, size_t size) {
    if (type == NDA_DST && size == 4) {
      std::memcpy(&row.addressNet, data, 4);
      hasAddress = true;
    } else if (type == NDA_LLADDR && size <= sizeof row.physicalAddress) {
      std::memcpy(row.physicalAddress, data, size);
      row.physicalAddressLength = static_cast<uint32_t>(size);
    }
  });
  if (!hasAddress) return false;
  // A no-ARP entry names no neighbour: the kernel fills in the broadcast or multicast MAC of
  // its address, or the interface's own MAC on a link without ARP.
  if (body.ndm_state & NUD_NOARP) {
    row.physicalAddressLength = 0;
    std::memset(row.physicalAddress, 0, sizeof row.physicalAddress);
  }
  return true;
}

uint32_t NeighbourDump(NetlinkSocket& socket, std::vector<IpNetRow>& rows) {
  NeighbourRequest request = NeighbourMessage(RTM_GETNEIGH);
  return socket.Dump(&request.header, [&](const nlmsghdr& message) {
    IpNetRow row;
    if (NeighbourRow(message, row)) rows.push_back(row);
  });
}

}  // namespace

uint32_t IpNetTableRead(std::vector<IpNetRow>& rows) {
  rows.clear();
  NetlinkSocket socket;
  uint32_t error = socket.Open();
  if (error == kErrorSuccess) error = NeighbourDump(socket, rows);
  if (error != kErrorSuccess) rows.clear();
  return error;
}

uint32_t IpNetEntryRead(uint32_t interfaceIndex, uint32_t addressNet, IpNetRow& row) {
  row = IpNetRow{};
  NetlinkSocket socket;
  if (const uint32_t error = socket.Open(); error != kErrorSuccess) return error;
  NeighbourRequest request = NeighbourEntryMessage(RTM_GETNEIGH, interfaceIndex, addressNet);
  bool found = false;
  const uint32_t error = socket.Get(&request.header, [&](const nlmsghdr& message) {
    found = NeighbourRow(message, row) && row.addressNet == addressNet &&
            row.interfaceIndex == interfaceIndex;
  });
  if (error != kErrorSuccess) return error;
  if (!found) {
    row = IpNetRow{};
    return SetLastErrorFromErrno(ENOENT);
  }
  return kErrorSuccess;
}

uint32_t IpNetTableFlush(uint32_t interfaceIndex) {
  NetlinkSocket socket;
  if (const uint32_t error = socket.Open(); error != kErrorSuccess) return error;
  std::vector<IpNetRow> rows;
  if (const uint32_t error = NeighbourDump(socket, rows); error != kErrorSuccess) {
    return error;
  }
  uint32_t firstError = kErrorSuccess;
  for (const IpNetRow& row : rows) {
    if (row.interfaceIndex != interfaceIndex || row.type == kIpNetTypeStatic) continue;
    NeighbourRequest request = NeighbourEntryMessage(RTM_DELNEIGH, interfaceIndex, row.addressNet);
    const uint32_t error = socket.Request(&request.header);
    // An entry that expired between the dump and the delete is gone, as wanted.
    if (error != kErrorSuccess && error != kErrorFileNotFound && firstError == kErrorSuccess) {
      firstError = error;
    }
  }
  return firstError;
}

uint32_t InterfaceTableRead(std::vector<InterfaceRow>& rows) {
  rows.clear();
  NetlinkSocket socket;
  if (const uint32_t error = socket.Open(); error != kErrorSuccess) return error;
  struct {
    nlmsghdr header;
    ifinfomsg body;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
  request.header.nlmsg_type = RTM_GETLINK;
  request.body.ifi_family = AF_UNSPEC;
  const uint32_t error = socket.Dump(&request.header, [&](const nlmsghdr& message) {
    if (message.nlmsg_type != RTM_NEWLINK || message.nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) {
      return;
    }
    ifinfomsg body;
    std::memcpy(&body, NLMSG_DATA(&message), sizeof body);
    InterfaceRow row;
    row.index = static_cast<uint32_t>(body.ifi_index);
    row.type = body.ifi_type == ARPHRD_ETHER      ? kInterfaceTypeEthernet
               : body.ifi_type == ARPHRD_LOOPBACK ? kInterfaceTypeLoopback
                                                  : kInterfaceTypeOther;
    NetlinkAttributes(message, sizeof(ifinfomsg),
                      [&](uint16_t type, const void* data, size_t size) {
                        if (type == IFLA_IFNAME)
                          row.name.assign(static_cast<const char*>(data),
                                          strnlen(static_cast<const char*>(data), size));
                      });
    rows.push_back(row);
  });
  if (error != kErrorSuccess) rows.clear();
  return error;
}

}  // namespace kestrin::platform
