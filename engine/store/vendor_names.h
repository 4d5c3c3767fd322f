#pragma once
// The makers' names of the hubs and the devices, from the IEEE list "oui.txt" in the
// installation folder, and the classes that some makers give a device on their own. Runs on the
// search thread under DataLock, right after the stored-list merge.

#include <cstdint>
#include <string_view>

namespace kestrin {

// What a maker's name says about a device.
enum class VendorKind {
  kNone,
  kVirtualAdapter,   // a virtual network adapter
  kNetworkHardware,  // network equipment: type 15 with the row's sub-type
  kApple,            // a Macintosh: type 11, sub-type 2
  kPrinterMaker,     // a printer maker (keeps a Samba host of that maker in the SNMP probe)
};

struct VendorClass {
  int row = 0;  // the matching row of the prefix table (1..17), 0 for none
  VendorKind kind = VendorKind::kNone;
  uint8_t subtype = 0;
};

// Tests the prefix table against a vendor text: the first 32 bytes are taken, ASCII letters in
// the first 28 of them upper-cased (double-byte characters left alone); the first row whose
// bytes all match wins.
VendorClass VendorPrefixClassify(std::string_view vendor);

// Every hub's vendor text (SwitchTextTable) and every device's vendor name, for a MAC whose
// first four bytes are not all zero; a device of type 0, 3 or 5 whose maker is in the prefix
// table is marked by it. Returns 0, or the OuiLookup code (1 the list cannot be opened, 2 it
// holds 8 bytes or fewer, 3 it cannot be read) with no table changed.
int VendorNamesFill();

}  // namespace kestrin
