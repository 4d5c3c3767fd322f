#include "engine/probes/service_probe.h"

#include <array>

#include "common/os_class.h"
#include "engine/core/probe_workers.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/core/text_search.h"
#include "engine/probes/service_info_file.h"
#include "engine/probes/tcp_probe.h"

namespace kestrin {
namespace {

// Sub-type of a type-1 device that is a Samba server.
constexpr uint8_t kSubtypeSamba = 31;
// DeviceEntry::classCode of a printer.
constexpr uint8_t kClassPrinter = 1;

bool HasAddressNotExcluded(const DeviceEntry& device) {
  return device.addressNet != 0 && (device.flags & kDeviceExcluded) == 0;
}

// The words of a UNIX banner and the sub-type each gives, in the order they are looked for.
struct UnixWord {
  const char* word;
  uint8_t subtype;
};
constexpr UnixWord kUnixWords[] = {{"LINUX", 4}, {"SUNOS", 1}, {"AIX", 3}, {"HP-UX", 2}};

// The printing ports in the order they are tried, with what each makes of the device.
struct PrinterPort {
  uint16_t port;
  uint8_t subtypeBits;
  uint8_t flags;
};
constexpr PrinterPort kPrinterPorts[] = {{9100, 0x02, 0x41}, {515, 0x03, 0x21}, {631, 0x04, 0x41}};

}  // namespace

void ServiceProbeDevice(DeviceEntry& device) {
  std::array<char, kServiceProbeBufferBytes> buffer;
  for (int slot = 0; slot < kServiceSlotsKept; ++slot) {
    const uint16_t port = EngineSettings.servicePorts[slot];
    if (EngineSettings.serviceEnables[slot] != 1 || port == 0) continue;
    const int mode = port == kFtpPort ? kTcpBanner : port == kHttpPort ? kTcpHttpHead : kTcpConnect;
    buffer.fill(0);
    const int result = TcpProbe(device.addressText, mode, port, buffer);
    if (result < 0) continue;
    device.foundBy |= kFoundAnswered;
    device.tcpResults[slot] = 1;
    if (port == kFtpPort) FtpInfoWrite(device, buffer.data(), static_cast<size_t>(result));
    if (port == kHttpPort) WebInfoWrite(device, buffer.data(), static_cast<size_t>(result));
  }
}

void ServiceProbe_Thread(int worker) { ProbeWorkerDevices(worker, ServiceProbeDevice); }

int ServiceProbeScan() {
  const int count = ProbeWorkersNumber([](const DeviceEntry& device) {
    return HasAddressNotExcluded(device) && device.alive == 1 && device.type != kOsPrinter &&
           device.type != kOsUps;
  });
  ProbeWorkersRun(count, ServiceProbe_Thread);
  return 0;
}

void UnixBannerDevice(DeviceEntry& device) {
  std::array<char, kServiceProbeBufferBytes> buffer{};
  const int result = TcpProbe(device.addressText, kTcpTelnetBanner,
                              EngineSettings.servicePorts[kTelnetSlot], buffer);
  if (result < 0) return;
  // The banner may hold NULs (telnet's CR NUL): search all the bytes a read can have filled.
  for (const UnixWord& banner : kUnixWords) {
    if (PatternSearch(banner.word, buffer.data(), kTcpTelnetClearBytes) == nullptr) continue;
    device.type = kOsUnix;
    device.subtype = banner.subtype;
    device.flags = kDeviceClassified;
    return;
  }
}

void UnixBanner_Thread(int worker) { ProbeWorkerDevices(worker, UnixBannerDevice); }

int UnixBannerScan() {
  const int count = ProbeWorkersNumber([](const DeviceEntry& device) {
    return HasAddressNotExcluded(device) && device.selectionMarks[kSelectUnixBanner] == 1 &&
           device.type != kOsPrinter && device.type != kOsUps && device.type != kOsMac &&
           (device.type != kOsWindowsServerInfo || device.subtype == kSubtypeSamba);
  });
  ProbeWorkersRun(count, UnixBanner_Thread);
  return 0;
}

int PrinterPortProbe() {
  int probed = 0, found = 0;
  const int count = DeviceCount;
  for (int i = 0; i < count && SearchAbort.load() == 0; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (!HasAddressNotExcluded(device) || ProbeAnswerMark(device, kProbeSnmp) != 1) continue;
    switch (device.type) {
      case kOsUps:
      case kOsMac:
      case kOsWindowsServerInfo:
      case kOsWindowsSnmp:
      case kOsNetbios:
      case kOsWindows:
        continue;
      default:
        break;
    }
    ++probed;
    for (const PrinterPort& printer : kPrinterPorts) {
      if (TcpProbe(device.addressText, kTcpConnect, printer.port, {}) != 0) continue;
      device.subtype |= printer.subtypeBits;
      device.flags = printer.flags;
      device.foundBy |= kFoundAnswered;
      device.type = kOsPrinter;
      device.classCode = kClassPrinter;
      ++found;
      break;
    }
  }
  if (probed == 0) return kPrinterNoneProbed;
  return found > 0 ? kPrinterFound : kPrinterNoneFound;
}

}  // namespace kestrin
