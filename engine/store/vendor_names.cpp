#include "engine/store/vendor_names.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/os_class.h"
#include "common/oui.h"
#include "common/sjis_text.h"
#include "common/win_format.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/switch_table.h"
#include "platform/codepage.h"
#include "platform/shared_path.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

struct VendorPrefix {
  const char* text;
  size_t compared;  // bytes compared; one more than the text's length asks for the whole text
  VendorKind kind;
  uint8_t subtype;
};

// In this order: the first matching row wins, so the longer Allied Telesis row comes first.
constexpr std::array<VendorPrefix, 17> kVendorPrefixes = {{
    {"MICROSOFT CORPORATION", 21, VendorKind::kVirtualAdapter, 0},
    {"VMWARE, INC.", 12, VendorKind::kVirtualAdapter, 0},
    {"XENSOURCE, INC.", 15, VendorKind::kVirtualAdapter, 0},
    {"PCS SYSTEMTECHNIK", 18, VendorKind::kVirtualAdapter, 0},
    {"ZYXEL ", 6, VendorKind::kNetworkHardware, kNetworkOtherMaker},
    {"ACCTON ", 7, VendorKind::kNetworkHardware, kNetworkOtherMaker},
    {"COREGA ", 7, VendorKind::kNetworkHardware, kNetworkOtherMaker},
    {"ALLIED TELESIS K.K. COREGA", 26, VendorKind::kNetworkHardware, kNetworkOtherMaker},
    {"ALLIED TELESIS K.K", 18, VendorKind::kNetworkHardware, kNetworkHubMac},
    {"CISCO SYSTEMS", 13, VendorKind::kNetworkHardware, kNetworkHubMac},
    {"YAMAHA", 6, VendorKind::kNetworkHardware, kNetworkOtherMaker},
    {"BUFFALO", 7, VendorKind::kNetworkHardware, kNetworkOtherMaker},
    {"APPLE", 5, VendorKind::kApple, kMacByMaker},
    {"CANON ", 6, VendorKind::kPrinterMaker, 0},
    {"FUJI-XEROX ", 11, VendorKind::kPrinterMaker, 0},
    {"SEIKO EPSON ", 12, VendorKind::kPrinterMaker, 0},
    {"RICOH ", 6, VendorKind::kPrinterMaker, 0},
}};

constexpr char16_t kFunctionNumber[] = u"1113";
constexpr char16_t kFunctionName[] = u"VendorNamesFill";
constexpr char16_t kMessageNoList[] = u"0001";

constexpr size_t kVendorCopyBytes = 32;
constexpr size_t kVendorFoldBytes = 28;

bool FirstFourZero(const uint8_t* mac) { return (mac[0] | mac[1] | mac[2] | mac[3]) == 0; }

void ApplyVendorClass(DeviceEntry& device, const VendorClass& vendor) {
  switch (vendor.kind) {
    case VendorKind::kVirtualAdapter:
      device.virtualNic = 1;
      break;
    case VendorKind::kNetworkHardware:
    case VendorKind::kApple:
      device.type = vendor.kind == VendorKind::kApple ? kOsMac : kOsNetworkHardware;
      device.subtype = vendor.subtype;
      // Classified by maker, and still excluded when it is a hub's own MAC.
      device.flags = static_cast<uint8_t>((device.flags & kDeviceExcluded) | kDeviceClassified);
      break;
    case VendorKind::kPrinterMaker:
      device.printerMaker = 1;
      break;
    case VendorKind::kNone:
      break;
  }
}

// Says why no vendor name could be filled in: without the list every device of the search keeps
// the name it had, and a new one has none, which would otherwise go unexplained.
void ListUnusableLog(int rc) {
  const uint32_t error = platform::GetLastError();
  const std::u16string list = Folders.install + u"/" + platform::Utf8ToUtf16(kOuiFileName);
  std::u16string why;
  if (rc == kOuiTooSmall) {
    why = list + u" holds no list";
  } else if (platform::LastErrorIsRefusal()) {
    why = u"refused " + platform::Utf8ToUtf16(platform::LastRefusalText());
  } else {
    why = list +
          FormatWindows(rc == kOuiCannotOpen ? u" cannot be opened (%d)" : u" cannot be read (%d)",
                        static_cast<int>(error));
  }
  EngineLogWrite(kLogWarning, kFunctionNumber, u" Vendor names not filled in: " + why,
                 kMessageNoList, kFunctionName);
}

}  // namespace

VendorClass VendorPrefixClassify(std::string_view vendor) {
  char folded[kVendorCopyBytes] = {};
  std::memcpy(folded, vendor.data(), std::min(vendor.size(), sizeof folded));
  SjisUpperCase(folded, kVendorFoldBytes);
  for (size_t row = 0; row < kVendorPrefixes.size(); ++row) {
    const VendorPrefix& prefix = kVendorPrefixes[row];
    // The table's text, zero-padded: a compared length past it asks for the text's end.
    char expected[kVendorCopyBytes] = {};
    std::memcpy(expected, prefix.text, std::strlen(prefix.text));
    if (std::memcmp(folded, expected, prefix.compared) == 0) {
      return {static_cast<int>(row) + 1, prefix.kind, prefix.subtype};
    }
  }
  return {};
}

int VendorNamesFill() {
  // The list is loaded once for the whole search, and before anything is changed: a search
  // looks up thousands of MACs, and each lookup of its own would walk the folder again.
  OuiList list;
  if (const int rc = OuiListLoad(PathArg(Folders.install), list); rc != kOuiDone) {
    ListUnusableLog(rc);
    return rc;
  }
  char name[kOuiNameBytes];

  for (int i = 0; i < SwitchCount; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    char(&vendor)[kSwitchVendorTextBytes] = SwitchTextTable[static_cast<size_t>(i)].vendor;
    std::memset(vendor, 0, sizeof vendor);
    if (FirstFourZero(hub.bridgeMac)) continue;
    OuiListFind(list, hub.bridgeMac, vendor, sizeof vendor);
  }

  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.deleted != 0 || FirstFourZero(device.mac)) continue;
    name[0] = '\0';
    OuiListFind(list, device.mac, name, sizeof device.texts.vendorName);
    if (name[0] == '\0') continue;
    std::memset(device.texts.vendorName, 0, sizeof device.texts.vendorName);
    std::memcpy(device.texts.vendorName, name, std::strlen(name));
    if (device.type == kOsUnclassified || device.type == kOsNetbios ||
        device.type == kOsNetbiosOneName) {
      ApplyVendorClass(device, VendorPrefixClassify(name));
    }
  }
  return kOuiDone;
}

}  // namespace kestrin
