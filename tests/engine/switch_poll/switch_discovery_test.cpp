// What hub discovery makes of a description, without a network: the maker, and the text as the
// hub's model text.

#include "engine/switch_poll/switch_discovery.h"

#include <gtest/gtest.h>

#include "engine/switch_poll/switch_vendor.h"
#include "platform/codepage.h"

namespace kestrin::testing {
namespace {

TEST(SwitchVendorTest, VendorCodesOfDescriptions) {
  struct Case {
    std::string text;
    uint8_t code;
  };
  const Case cases[] = {
      {"cisco IOS Software, C2960 Software", kVendorCisco},
      {"Cisco", kVendorCisco},
      {"CISC", kVendorOther},
      {"Allied Telesis AT-x230-10GP", kVendorAllied},
      {"allied telesi", kVendorOther},
      {"CentreCOM 8724SL", kVendorAllied},
      {"YAMAHA", kVendorYamaha},
      {"yamaha", kVendorYamaha},
      {"YAMAHA RTX1210 Rev.14.01.38", kVendorOther},
      {"BUFFALO", kVendorBuffalo},
      {"BUFFALO BS-GS2016", kVendorOther},
      {"Linux kestrin 6.1", kVendorOther},
      {"", kVendorOther},
      // A double-byte character's second byte is never folded: 0x83 0x63 is no "C".
      {"\x83\x63ISCO", kVendorOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VendorCodeOf(c.text), c.code);
  }
  EXPECT_EQ(VendorCapability(kVendorCisco), kCapabilityKnown);
  EXPECT_EQ(VendorCapability(kVendorAllied), kCapabilityKnown);
  EXPECT_EQ(VendorCapability(kVendorYamaha), kCapabilityKnown);
  EXPECT_EQ(VendorCapability(kVendorBuffalo), kCapabilityUnsupported);
  EXPECT_EQ(VendorCapability(kVendorOther), kCapabilityUnsupported);
  EXPECT_TRUE(CapabilityAsks(kCapabilityKnown));
  EXPECT_FALSE(CapabilityAsks(kCapabilityKnown | kCapabilityFailed));
  EXPECT_FALSE(CapabilityAsks(kCapabilityKnown | kCapabilityUnsupported));
  EXPECT_FALSE(CapabilityAsks(0));
}

// Sixty Japanese characters: enough sequences to be told from Shift_JIS.
constexpr char kJapanese[] =
    "本社三階サーバー室のスイッチングハブ二十四ポート、管理者は情報システム部ネットワーク"
    "担当です。障害時は内線までご連絡ください。";

TEST(SwitchDescriptionTest, DescriptionsBecomeOneShiftJisLine) {
  using platform::SnmpSyntax;
  struct Case {
    const char* name;
    platform::SnmpValue value;
    std::string text;
  };
  const Case cases[] = {
      {"plain", platform::SnmpBytesValue(SnmpSyntax::kOctetString, "Kestrin hub 24"),
       "Kestrin hub 24"},
      {"line ends", platform::SnmpBytesValue(SnmpSyntax::kOctetString, "Line 1\r\nLine 2\n"),
       "Line 1  Line 2 "},
      {"UTF-8 Japanese", platform::SnmpBytesValue(SnmpSyntax::kOctetString, kJapanese),
       platform::Utf8ToCp932(kJapanese)},
      // Few sequences that Shift_JIS could also be: the text is taken as it came.
      {"short UTF-8", platform::SnmpBytesValue(SnmpSyntax::kOctetString, "ハブ 24"), "ハブ 24"},
      {"empty", platform::SnmpBytesValue(SnmpSyntax::kOctetString, ""), "Name ????"},
      {"integer", platform::SnmpIntegerValue(5), "Syntax ????"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SwitchDescriptionDecode(c.value), c.text);
  }
  // A long text keeps 1,023 bytes, never half of a double-byte character.
  std::string kanji;
  for (int i = 0; i < 400; ++i) kanji += "漢";  // 3 bytes each in UTF-8, 2 in Shift_JIS
  const std::string decoded =
      SwitchDescriptionDecode(platform::SnmpBytesValue(SnmpSyntax::kOctetString, kanji));
  EXPECT_EQ(decoded.size(), 682u);  // 1,023 UTF-8 bytes are 341 characters
  EXPECT_EQ(decoded.substr(0, 2), platform::Utf8ToCp932("漢"));
}

}  // namespace
}  // namespace kestrin::testing
