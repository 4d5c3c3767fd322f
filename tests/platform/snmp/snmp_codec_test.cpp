#include "platform/snmp/snmp_codec.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/snmp/snmp_oid.h"

namespace kestrin::platform {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One element with a short-form length (or the 0x81/0x82 long forms when needed).
Bytes Tlv(int tag, const Bytes& content) {
  Bytes out{static_cast<uint8_t>(tag)};
  const size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
  } else if (n < 0x100) {
    out.insert(out.end(), {0x81, static_cast<uint8_t>(n)});
  } else {
    out.insert(out.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  }
  return Cat({out, content});
}

const Bytes kSysDescrOid = B({0x2B, 6, 1, 2, 1, 1, 1, 0});  // 1.3.6.1.2.1.1.1.0
const Bytes kPublic = B({'p', 'u', 'b', 'l', 'i', 'c'});

// A v2c Response with request id 7 and one varbind sysDescr.0 = the value element given.
Bytes ResponseWith(const Bytes& valueElement) {
  const Bytes varbind = Tlv(0x30, Cat({Tlv(0x06, kSysDescrOid), valueElement}));
  const Bytes pdu =
      Tlv(0xA2, Cat({Tlv(2, B({7})), Tlv(2, B({0})), Tlv(2, B({0})), Tlv(0x30, varbind)}));
  return Tlv(0x30, Cat({Tlv(2, B({1})), Tlv(4, kPublic), pdu}));
}

SnmpValue Ip(int a, int b, int c, int d) {
  return SnmpBytesValue(SnmpSyntax::kIpAddress,
                        std::string{static_cast<char>(a), static_cast<char>(b),
                                    static_cast<char>(c), static_cast<char>(d)});
}

SnmpOid Oid(const char* text) {
  SnmpOid oid;
  EXPECT_TRUE(SnmpOidFromText(text, oid)) << text;
  return oid;
}

TEST(SnmpCodecTest, EncodesAGetRequestAsAgentsExpectIt) {
  SnmpMessage m;
  m.version = SnmpVersion::kV2c;
  m.community = "public";
  m.pdu.type = SnmpPduType::kGet;
  m.pdu.requestId = 1;
  m.pdu.varbinds.push_back({Oid("1.3.6.1.2.1.1.1.0"), SnmpEmptyValue(SnmpSyntax::kNull)});
  Bytes out;
  ASSERT_TRUE(SnmpEncodeMessage(m, out));
  const Bytes expected =
      B({0x30, 0x26, 0x02, 0x01, 0x01, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA0,
         0x19, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C,
         0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00});
  EXPECT_EQ(out, expected);
}

// Each value element decodes to the value and encodes back to the same bytes.
TEST(SnmpCodecTest, ValuesRoundTripThroughTheirCanonicalBytes) {
  const uint32_t kMax32 = 0xFFFFFFFFu;
  const struct {
    const char* name;
    Bytes element;
    SnmpValue value;
  } cases[] = {
      {"integer zero", B({0x02, 0x01, 0x00}), SnmpIntegerValue(0)},
      {"integer 127", B({0x02, 0x01, 0x7F}), SnmpIntegerValue(127)},
      {"integer 128 needs a zero byte", B({0x02, 0x02, 0x00, 0x80}), SnmpIntegerValue(128)},
      {"integer -1", B({0x02, 0x01, 0xFF}), SnmpIntegerValue(-1)},
      {"integer -129", B({0x02, 0x02, 0xFF, 0x7F}), SnmpIntegerValue(-129)},
      {"integer minimum", B({0x02, 0x04, 0x80, 0, 0, 0}), SnmpIntegerValue(INT32_MIN)},
      {"integer maximum", B({0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}), SnmpIntegerValue(INT32_MAX)},
      {"counter32 zero", B({0x41, 0x01, 0x00}), SnmpNumberValue(SnmpSyntax::kCounter32, 0)},
      {"counter32 maximum", B({0x41, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}),
       SnmpNumberValue(SnmpSyntax::kCounter32, kMax32)},
      {"gauge32", B({0x42, 0x04, 0x3B, 0x9A, 0xCA, 0x00}),
       SnmpNumberValue(SnmpSyntax::kGauge32, 1000000000)},
      {"timeticks", B({0x43, 0x02, 0x30, 0x39}), SnmpNumberValue(SnmpSyntax::kTimeTicks, 12345)},
      {"uinteger32", B({0x47, 0x01, 0x05}), SnmpNumberValue(SnmpSyntax::kUInteger32, 5)},
      {"counter64 maximum", B({0x46, 0x09, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       SnmpNumberValue(SnmpSyntax::kCounter64, UINT64_MAX)},
      {"ip address", B({0x40, 0x04, 192, 0, 2, 1}), Ip(192, 0, 2, 1)},
      {"empty octet string", B({0x04, 0x00}), SnmpBytesValue(SnmpSyntax::kOctetString, "")},
      {"octet string", B({0x04, 0x03, 'a', 0x00, 0xFF}),
       SnmpBytesValue(SnmpSyntax::kOctetString, std::string("a\0\xFF", 3))},
      {"opaque", B({0x44, 0x02, 0x9F, 0x78}), SnmpBytesValue(SnmpSyntax::kOpaque, "\x9F\x78")},
      {"null", B({0x05, 0x00}), SnmpEmptyValue(SnmpSyntax::kNull)},
      {"noSuchObject", B({0x80, 0x00}), SnmpEmptyValue(SnmpSyntax::kNoSuchObject)},
      {"noSuchInstance", B({0x81, 0x00}), SnmpEmptyValue(SnmpSyntax::kNoSuchInstance)},
      {"endOfMibView", B({0x82, 0x00}), SnmpEmptyValue(SnmpSyntax::kEndOfMibView)},
      {"oid with arcs of 128 and 2^32-1",
       B({0x06, 0x09, 0x2B, 0x06, 0x81, 0x00, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}),
       SnmpOidValue(Oid("1.3.6.128.4294967295"))},
      {"oid under 2 with a large second arc", B({0x06, 0x03, 0x88, 0x37, 0x03}),
       SnmpOidValue(Oid("2.999.3"))},
      {"oid 0.0", B({0x06, 0x01, 0x00}), SnmpOidValue(Oid("0.0"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SnmpMessage m;
    ASSERT_TRUE(SnmpDecodeMessage(ResponseWith(c.element), m));
    EXPECT_EQ(m.version, SnmpVersion::kV2c);
    EXPECT_EQ(m.community, "public");
    EXPECT_EQ(m.pdu.type, SnmpPduType::kResponse);
    EXPECT_EQ(m.pdu.requestId, 7u);
    ASSERT_EQ(m.pdu.varbinds.size(), 1u);
    EXPECT_EQ(m.pdu.varbinds[0].name, Oid("1.3.6.1.2.1.1.1.0"));
    EXPECT_TRUE(SnmpValueEqual(m.pdu.varbinds[0].value, c.value));
    Bytes again;
    ASSERT_TRUE(SnmpEncodeMessage(m, again));
    EXPECT_EQ(again, ResponseWith(c.element));
  }
}

TEST(SnmpCodecTest, AcceptsTheLenientFormsAgentsSend) {
  const struct {
    const char* name;
    Bytes element;
    SnmpValue value;
  } cases[] = {
      {"counter32 without its zero byte", B({0x41, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}),
       SnmpNumberValue(SnmpSyntax::kCounter32, 0xFFFFFFFFu)},
      {"length in the 0x81 form", B({0x04, 0x81, 0x03, 'a', 'b', 'c'}),
       SnmpBytesValue(SnmpSyntax::kOctetString, "abc")},
      {"length in the 0x82 form", B({0x04, 0x82, 0x00, 0x02, 'a', 'b'}),
       SnmpBytesValue(SnmpSyntax::kOctetString, "ab")},
      {"integer padded to five bytes", B({0x02, 0x05, 0x00, 0x00, 0x00, 0x00, 0x05}),
       SnmpIntegerValue(5)},
      {"an application type without a name", B({0x45, 0x02, 0x01, 0x02}),
       SnmpBytesValue(static_cast<SnmpSyntax>(0x45), "\x01\x02")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SnmpMessage m;
    ASSERT_TRUE(SnmpDecodeMessage(ResponseWith(c.element), m));
    EXPECT_TRUE(SnmpValueEqual(m.pdu.varbinds[0].value, c.value));
  }

  // A long text needs a long-form length at every level.
  const Bytes text(300, 'x');
  SnmpMessage m;
  ASSERT_TRUE(SnmpDecodeMessage(ResponseWith(Tlv(0x04, text)), m));
  EXPECT_EQ(m.pdu.varbinds[0].value.bytes, std::string(300, 'x'));
}

TEST(SnmpCodecTest, RejectsMalformedValues) {
  const struct {
    const char* name;
    Bytes element;
  } cases[] = {
      {"value longer than its varbind", B({0x04, 0x05, 'a', 'b', 'c'})},
      {"indefinite length", B({0x04, 0x80, 'a', 0x00, 0x00})},
      {"five length bytes", B({0x04, 0x85, 0, 0, 0, 0, 1, 'a'})},
      {"length bytes cut off", B({0x04, 0x82, 0x00})},
      {"empty integer", B({0x02, 0x00})},
      {"integer beyond 32 bits", B({0x02, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00})},
      {"counter32 of six bytes", B({0x41, 0x06, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"counter32 of five bytes without a zero", B({0x41, 0x05, 0x01, 0, 0, 0, 0})},
      {"counter64 of ten bytes", B({0x46, 0x0A, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1})},
      {"ip address of three bytes", B({0x40, 0x03, 1, 2, 3})},
      {"null with content", B({0x05, 0x01, 0x00})},
      {"endOfMibView with content", B({0x82, 0x01, 0x00})},
      {"empty oid", B({0x06, 0x00})},
      {"oid cut inside an arc", B({0x06, 0x03, 0x2B, 0x06, 0x81})},
      {"oid arc above 2^32-1", B({0x06, 0x06, 0x2B, 0x90, 0x80, 0x80, 0x80, 0x80, 0x00})},
      {"oid arc with a leading zero group", B({0x06, 0x03, 0x2B, 0x80, 0x01})},
      {"bit string", B({0x03, 0x01, 0x00})},
      {"constructed octet string", B({0x24, 0x00})},
      {"multi-byte tag", B({0x5F, 0x20, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SnmpMessage m;
    EXPECT_FALSE(SnmpDecodeMessage(ResponseWith(c.element), m));
  }
}

TEST(SnmpCodecTest, RejectsMalformedMessages) {
  const Bytes good = ResponseWith(B({0x02, 0x01, 0x05}));
  SnmpMessage m;
  ASSERT_TRUE(SnmpDecodeMessage(good, m));

  for (size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(SnmpDecodeMessage({good.data(), cut}, m));
  }
  Bytes trailing = good;
  trailing.push_back(0);
  EXPECT_FALSE(SnmpDecodeMessage(trailing, m));

  Bytes overLong = good;
  overLong[1] += 1;  // the outer length claims one byte more than there is
  EXPECT_FALSE(SnmpDecodeMessage(overLong, m));

  const Bytes varbind = Tlv(0x30, Cat({Tlv(0x06, kSysDescrOid), B({0x05, 0x00})}));
  auto message = [&](int version, int pduTag) {
    const Bytes pdu =
        Tlv(pduTag, Cat({Tlv(2, B({7})), Tlv(2, B({0})), Tlv(2, B({0})), Tlv(0x30, varbind)}));
    return Tlv(0x30, Cat({Tlv(2, B({version})), Tlv(4, kPublic), pdu}));
  };
  EXPECT_TRUE(SnmpDecodeMessage(message(0, 0xA2), m));
  EXPECT_EQ(m.version, SnmpVersion::kV1);
  EXPECT_FALSE(SnmpDecodeMessage(message(3, 0xA2), m)) << "SNMPv3";
  EXPECT_FALSE(SnmpDecodeMessage(message(0, 0xA4), m)) << "v1 trap";
  EXPECT_FALSE(SnmpDecodeMessage(message(1, 0xA9), m)) << "unknown PDU";

  // A varbind with something after its value, and a PDU without its varbind list.
  const Bytes padded = Tlv(0x30, Cat({Tlv(0x06, kSysDescrOid), B({0x05, 0x00, 0x05, 0x00})}));
  const Bytes pdu =
      Tlv(0xA2, Cat({Tlv(2, B({7})), Tlv(2, B({0})), Tlv(2, B({0})), Tlv(0x30, padded)}));
  EXPECT_FALSE(SnmpDecodeMessage(Tlv(0x30, Cat({Tlv(2, B({1})), Tlv(4, kPublic), pdu})), m));
  const Bytes bare = Tlv(0xA2, Cat({Tlv(2, B({7})), Tlv(2, B({0})), Tlv(2, B({0}))}));
  EXPECT_FALSE(SnmpDecodeMessage(Tlv(0x30, Cat({Tlv(2, B({1})), Tlv(4, kPublic), bare})), m));
}

TEST(SnmpCodecTest, RequestIdsAboveTwoToThe31TravelAsNegatives) {
  SnmpMessage m;
  m.community = "c";
  m.pdu.type = SnmpPduType::kResponse;
  m.pdu.requestId = 0xFFFFFFFFu;
  Bytes out;
  ASSERT_TRUE(SnmpEncodeMessage(m, out));
  SnmpMessage back;
  ASSERT_TRUE(SnmpDecodeMessage(out, back));
  EXPECT_EQ(back.pdu.requestId, 0xFFFFFFFFu);
  EXPECT_TRUE(back.pdu.varbinds.empty());
}

TEST(SnmpCodecTest, RefusesToEncodeWhatCannotGoOnTheWire) {
  auto encodes = [](const SnmpValue& value, const SnmpOid& name) {
    SnmpMessage m;
    m.pdu.varbinds.push_back({name, value});
    Bytes out;
    return SnmpEncodeMessage(m, out);
  };
  const SnmpOid ok = Oid("1.3.6.1");
  SnmpValue wide = SnmpIntegerValue(0);
  wide.integer = int64_t{1} << 40;
  EXPECT_FALSE(encodes(wide, ok));
  EXPECT_FALSE(encodes(SnmpNumberValue(SnmpSyntax::kCounter32, 0x100000000ull), ok));
  EXPECT_FALSE(encodes(SnmpBytesValue(SnmpSyntax::kIpAddress, "abc"), ok));
  EXPECT_FALSE(encodes(SnmpEmptyValue(SnmpSyntax::kNull), SnmpOid{3, 1}));
  EXPECT_FALSE(encodes(SnmpEmptyValue(SnmpSyntax::kNull), SnmpOid{1}));
  EXPECT_FALSE(encodes(SnmpBytesValue(SnmpSyntax::kOctetString, std::string(70000, 'x')), ok));
  EXPECT_TRUE(encodes(SnmpBytesValue(SnmpSyntax::kOctetString, std::string(65000, 'x')), ok));
}

TEST(SnmpOidTest, ParsesDottedTextWithinTheLimits) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"1.3.6.1.2.1.1.1.0", true},
      {".1.3.6.1.2.1.2.2.1.7.5", true},
      {"1.3.4294967295", true},
      {"1.3.4294967296", false},
      {"1", false},
      {"", false},
      {".", false},
      {"1..3", false},
      {"1.3.", false},
      {"1.3.a", false},
      {"3.1", false},
      {"1.40", false},
      {"2.40", true},
      {"1.3 ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SnmpOid oid;
    EXPECT_EQ(SnmpOidFromText(c.text, oid), c.ok);
  }
  SnmpOid oid;
  ASSERT_TRUE(SnmpOidFromText(".1.3.6.1.2.1.2.2.1.7.5", oid));
  EXPECT_EQ(SnmpOidToText(oid), "1.3.6.1.2.1.2.2.1.7.5");

  std::string longest = "1.3";
  for (int i = 2; i < 128; ++i) longest += ".1";
  EXPECT_TRUE(SnmpOidFromText(longest, oid));
  EXPECT_FALSE(SnmpOidFromText(longest + ".1", oid));

  EXPECT_TRUE(SnmpOidStartsWith(Oid("1.3.6.1.2.1.2.2.1.2.7"), Oid("1.3.6.1.2.1.2.2.1.2")));
  EXPECT_FALSE(SnmpOidStartsWith(Oid("1.3.6.1.2.1.2.2.1.3.1"), Oid("1.3.6.1.2.1.2.2.1.2")));
  EXPECT_FALSE(SnmpOidStartsWith(Oid("1.3.6"), Oid("1.3.6.1")));
}

}  // namespace
}  // namespace kestrin::platform
