// Vendor names of hubs and devices from the OUI list, and the classes some makers give a device.

#include "engine/store/vendor_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/os_class.h"
#include "common/oui.h"
#include "engine/core/log.h"
#include "tests/engine/store/store_fixture.h"
#include "tests/support/engine_config.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::WriteWholeFile;

TEST(VendorPrefixTest, RowTable) {
  struct Case {
    const char* vendor;
    int row;
    VendorKind kind;
    uint8_t subtype;
  };
  const Case cases[] = {
      {"Microsoft Corporation", 1, VendorKind::kVirtualAdapter, 0},
      {"VMware, Inc.", 2, VendorKind::kVirtualAdapter, 0},
      {"Xensource, Inc.", 3, VendorKind::kVirtualAdapter, 0},
      {"PCS Systemtechnik", 4, VendorKind::kVirtualAdapter, 0},  // the whole text must be equal
      {"PCS Systemtechnik GmbH", 0, VendorKind::kNone, 0},       // a suffix is another maker
      {"Zyxel Communications Corporation", 5, VendorKind::kNetworkHardware, 2},
      {"ZYXEL", 0, VendorKind::kNone, 0},  // row 5 asks for the blank after the name
      {"Accton Technology Corp", 6, VendorKind::kNetworkHardware, 2},
      {"corega K.K", 7, VendorKind::kNetworkHardware, 2},
      {"Allied Telesis K.K. Corega Company", 8, VendorKind::kNetworkHardware, 2},  // before row 9
      {"ALLIED TELESIS K.K.", 9, VendorKind::kNetworkHardware, 1},
      {"Allied Telesis K.K", 9, VendorKind::kNetworkHardware, 1},
      {"Cisco Systems, Inc", 10, VendorKind::kNetworkHardware, 1},
      {"YAMAHA CORPORATION", 11, VendorKind::kNetworkHardware, 2},
      {"BUFFALO.INC", 12, VendorKind::kNetworkHardware, 2},
      {"Apple, Inc.", 13, VendorKind::kApple, 2},
      {"CANON INC.", 14, VendorKind::kPrinterMaker, 0},
      {"Canonical Ltd", 0, VendorKind::kNone, 0},
      {"FUJI-XEROX CO.,LTD.", 15, VendorKind::kPrinterMaker, 0},
      {"Seiko Epson Corporation", 16, VendorKind::kPrinterMaker, 0},
      {"RICOH COMPANY,LTD.", 17, VendorKind::kPrinterMaker, 0},
      {"I-O DATA DEVICE,INC.", 0, VendorKind::kNone, 0},
      {"", 0, VendorKind::kNone, 0},
      // Only ASCII letters fold: a double-byte character whose second byte is "a" stays itself.
      {"\x83\x61pple", 0, VendorKind::kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vendor);
    const VendorClass result = VendorPrefixClassify(c.vendor);
    EXPECT_EQ(result.row, c.row);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.subtype, c.subtype);
  }
}

class VendorNamesTest : public testing::StoreTest {
 protected:
  void WithRealList() {
    const std::string list = ReadWholeFile(kSystemOuiListPath);
    ASSERT_GT(list.size(), 1000000u) << "the ieee-data package provides " << kSystemOuiListPath;
    WriteWholeFile(Install(kOuiFileName), list);
  }
  DeviceEntry& AddMaker(uint8_t a, uint8_t b, uint8_t c, uint8_t last, uint8_t type = 0) {
    DeviceEntry& device = AddDevice(last, last);
    const uint8_t mac[8] = {a, b, c, 0x10, 0x20, last, 0, 0};
    std::memcpy(device.mac, mac, sizeof mac);
    device.type = type;
    return device;
  }
};

TEST_F(VendorNamesTest, RealListNamesAndClassifiesMakers) {
  WithRealList();
  SwitchEntry& hub = AddHub(7, 0, true);
  const uint8_t ciscoBridge[8] = {0x00, 0x00, 0x0C, 0x01, 0x02, 0x03, 0, 0};
  std::memcpy(hub.bridgeMac, ciscoBridge, sizeof ciscoBridge);
  AddHub(8, 0, true);  // no bridge MAC: no vendor

  struct Case {
    uint8_t a, b, c;
    uint8_t typeBefore;
    const char* vendor;
    uint8_t type, subtype, flags, virtualNic, printerMaker;
  };
  const Case cases[] = {
      {0x00, 0x50, 0x56, 0, "VMware, Inc.", 0, 0, 0x00, 1, 0},
      {0x00, 0x15, 0x5D, 0, "Microsoft Corporation", 0, 0, 0x00, 1, 0},
      {0x08, 0x00, 0x27, 0, "PCS Systemtechnik GmbH", 0, 0, 0x00, 0, 0},
      {0x00, 0x00, 0x0C, 0, "Cisco Systems, Inc", 15, 1, 0x01, 0, 0},
      {0x00, 0x0D, 0xDA, 0, "ALLIED TELESIS K.K.", 15, 1, 0x01, 0, 0},
      {0x00, 0xA0, 0xDE, 3, "YAMAHA CORPORATION", 15, 2, 0x01, 0, 0},
      {0x00, 0x07, 0x40, 5, "BUFFALO.INC", 15, 2, 0x01, 0, 0},
      {0x60, 0x8B, 0x0E, 0, "Apple, Inc.", 11, 2, 0x01, 0, 0},
      {0x60, 0x8B, 0x0E, 10, "Apple, Inc.", 10, 0, 0x00, 0, 0},  // classified already: kept
      {0x84, 0xBA, 0x3B, 0, "CANON INC.", 0, 0, 0x00, 0, 1},
      {0x00, 0x26, 0xAB, 0, "Seiko Epson Corporation", 0, 0, 0x00, 0, 1},
      {0x00, 0x26, 0x73, 0, "RICOH COMPANY,LTD.", 0, 0, 0x00, 0, 1},
  };
  uint8_t last = 0x30;
  for (const Case& c : cases) AddMaker(c.a, c.b, c.c, last++, c.typeBefore);
  ASSERT_EQ(VendorNamesFill(), 0);

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.vendor);
    const DeviceEntry& device = DeviceTable[i];
    EXPECT_STREQ(device.texts.vendorName, c.vendor);
    EXPECT_EQ(device.type, c.type);
    EXPECT_EQ(device.subtype, c.subtype);
    EXPECT_EQ(device.flags, c.flags);
    EXPECT_EQ(device.virtualNic, c.virtualNic);
    EXPECT_EQ(device.printerMaker, c.printerMaker);
  }
  EXPECT_STREQ(SwitchTextTable[0].vendor, "Cisco Systems, Inc");
  EXPECT_STREQ(SwitchTextTable[1].vendor, "");
}

TEST_F(VendorNamesTest, HubMacOfANetworkMakerStaysExcluded) {
  WithRealList();
  DeviceEntry& hubMac = AddMaker(0x00, 0x00, 0x0C, 0x40);
  hubMac.flags = kDeviceExcluded | kDeviceClassified;  // marked by the merge, hub not answering
  ASSERT_EQ(VendorNamesFill(), 0);
  EXPECT_EQ(hubMac.flags, kDeviceExcluded | kDeviceClassified);
  EXPECT_EQ(hubMac.type, kOsNetworkHardware);
}

TEST_F(VendorNamesTest, UnknownOrZeroPrefixKeepsTheRestoredVendor) {
  WriteWholeFile(
      Install(kOuiFileName),
      "OUI/MA-L\r\n02-00-00   (hex)\t\tLab Maker\r\n00-50-56   (hex)\t\tVMware, Inc.\r\n");
  DeviceEntry& unknown = AddMaker(0x0A, 0x0B, 0x0C, 0x50);
  std::strcpy(unknown.texts.vendorName, "From .name.dev");
  DeviceEntry& zero = AddMaker(0x00, 0x00, 0x00, 0x51);
  std::memset(zero.mac, 0, 4);
  std::strcpy(zero.texts.vendorName, "Kept");
  DeviceEntry& lab = AddDevice(0x52, 52);
  ASSERT_EQ(VendorNamesFill(), 0);
  EXPECT_STREQ(unknown.texts.vendorName, "From .name.dev");
  EXPECT_STREQ(zero.texts.vendorName, "Kept");
  EXPECT_STREQ(lab.texts.vendorName, "Lab Maker");
}

TEST_F(VendorNamesTest, MissingOrTinyListChangesNothing) {
  SwitchEntry& hub = AddHub(7, 0xA7, true);
  std::strcpy(SwitchTextTable[0].vendor, "before");
  DeviceEntry& device = AddDevice(0x01, 11);
  std::strcpy(device.texts.vendorName, "restored");
  EXPECT_EQ(VendorNamesFill(), kOuiCannotOpen);
  WriteWholeFile(Install(kOuiFileName), "12345678");
  EXPECT_EQ(VendorNamesFill(), kOuiTooSmall);
  EXPECT_STREQ(SwitchTextTable[0].vendor, "before");
  EXPECT_STREQ(device.texts.vendorName, "restored");
  (void)hub;
}

// Without a usable list the devices keep the vendor names they had and new ones get none: each
// search says why in the engine's log, in one line.
TEST_F(VendorNamesTest, AnUnusableListIsLoggedOncePerSearch) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  AddDevice(0x01, 11);
  const std::string list = Install(kOuiFileName);
  const auto lines = [&](const std::string& text) {
    const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
    size_t count = 0;
    for (size_t at = 0; (at = log.find(text, at)) != std::string::npos; at += text.size()) {
      ++count;
    }
    return count;
  };

  const struct {
    const char* name;
    std::function<void()> place;
    int code;
    std::string text;
  } cases[] = {
      {"no list", [] {}, kOuiCannotOpen, list + " cannot be opened (2)"},
      {"a list too small", [&] { WriteWholeFile(list, "12345678"); }, kOuiTooSmall,
       list + " holds no list"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(list.c_str(), 0666), 0); }, kOuiCannotRead,
       "refused " + list + ": it is a FIFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(list.c_str());
    c.place();
    EXPECT_EQ(VendorNamesFill(), c.code);
    EXPECT_EQ(VendorNamesFill(), c.code);
    EXPECT_EQ(lines(" Vendor names not filled in: " + c.text), 2u);
  }
  std::remove(list.c_str());
  WriteWholeFile(list, "02-00-00   (hex)\t\tLab Maker\r\n");
  ASSERT_EQ(::chmod(list.c_str(), 0644), 0);
  EXPECT_EQ(VendorNamesFill(), kOuiDone);
  EXPECT_EQ(lines(" Vendor names not filled in"), 6u);
  EngineLogForgetFolder();
}

}  // namespace
}  // namespace kestrin
