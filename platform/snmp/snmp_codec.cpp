#include "platform/snmp/snmp_codec.h"

#include <algorithm>

#include "platform/snmp/snmp_oid.h"

namespace kestrin::platform {
namespace {

constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagOid = 0x06;
constexpr uint8_t kTagSequence = 0x30;

// ---------------------------------------------------------------------------------------------
// Encoding. The message is written back to front, each element after its content, so that every
// length is known when it is written; the bytes are turned round once at the end.

class ReverseWriter {
 public:
  explicit ReverseWriter(std::vector<uint8_t>& buf) : buf_(buf) { buf_.clear(); }

  size_t Mark() const { return buf_.size(); }
  void Byte(uint8_t b) { buf_.push_back(b); }

  void Bytes(std::string_view s) {
    for (auto it = s.rbegin(); it != s.rend(); ++it) buf_.push_back(static_cast<uint8_t>(*it));
  }

  // Writes the tag and length of an element whose content began at mark.
  void Header(uint8_t tag, size_t mark) {
    size_t len = buf_.size() - mark;
    if (len < 0x80) {
      Byte(static_cast<uint8_t>(len));
    } else {
      uint8_t count = 0;
      while (len) {
        Byte(static_cast<uint8_t>(len & 0xFF));
        len >>= 8;
        ++count;
      }
      Byte(0x80 | count);
    }
    Byte(tag);
  }

  void Signed(uint8_t tag, int64_t v) {
    const size_t mark = Mark();
    for (;;) {
      const uint8_t b = static_cast<uint8_t>(v & 0xFF);
      Byte(b);
      const int64_t rest = v >> 8;  // arithmetic shift keeps the sign
      if ((rest == 0 && !(b & 0x80)) || (rest == -1 && (b & 0x80))) break;
      v = rest;
    }
    Header(tag, mark);
  }

  void Unsigned(uint8_t tag, uint64_t v) {
    const size_t mark = Mark();
    uint8_t b = 0;
    do {
      b = static_cast<uint8_t>(v & 0xFF);
      Byte(b);
      v >>= 8;
    } while (v);
    if (b & 0x80) Byte(0);  // keep the value positive
    Header(tag, mark);
  }

  void Subidentifier(uint64_t v) {
    Byte(static_cast<uint8_t>(v & 0x7F));
    v >>= 7;
    while (v) {
      Byte(static_cast<uint8_t>(0x80 | (v & 0x7F)));
      v >>= 7;
    }
  }

  void Oid(uint8_t tag, const SnmpOid& oid) {
    const size_t mark = Mark();
    for (size_t i = oid.size() - 1; i >= 2; --i) Subidentifier(oid[i]);
    Subidentifier(uint64_t{oid[0]} * 40 + oid[1]);
    Header(tag, mark);
  }

 private:
  std::vector<uint8_t>& buf_;
};

bool EncodeValue(ReverseWriter& w, const SnmpValue& value) {
  const uint8_t tag = static_cast<uint8_t>(value.syntax);
  switch (SnmpValueKindOf(value.syntax)) {
    case SnmpValueKind::kInteger:
      if (value.integer < INT32_MIN || value.integer > INT32_MAX) return false;
      w.Signed(tag, value.integer);
      return true;
    case SnmpValueKind::kNumber:
      if (value.syntax != SnmpSyntax::kCounter64 && value.number > 0xFFFFFFFFu) return false;
      w.Unsigned(tag, value.number);
      return true;
    case SnmpValueKind::kOid:
      if (!SnmpOidValid(value.oid)) return false;
      w.Oid(tag, value.oid);
      return true;
    case SnmpValueKind::kBytes: {
      if (value.syntax == SnmpSyntax::kIpAddress && value.bytes.size() != 4) return false;
      if (value.bytes.size() > kSnmpMaxMessageSize) return false;
      const size_t mark = w.Mark();
      w.Bytes(value.bytes);
      w.Header(tag, mark);
      return true;
    }
    case SnmpValueKind::kNone: {
      const size_t mark = w.Mark();
      w.Header(tag, mark);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Decoding. Every read is checked against the end of the element that holds it.

using Bytes = std::span<const uint8_t>;

class Reader {
 public:
  explicit Reader(Bytes bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  bool AtEnd() const { return p_ == end_; }

  // Reads one element's tag and definite length; content is the element's bytes.
  bool Element(uint8_t& tag, Bytes& content) {
    if (p_ == end_) return false;
    tag = *p_++;
    if ((tag & 0x1F) == 0x1F) return false;  // multi-byte tags never occur in SNMP
    if (p_ == end_) return false;
    const uint8_t first = *p_++;
    size_t len = first;
    if (first & 0x80) {
      const size_t count = first & 0x7F;
      if (count == 0 || count > 4) return false;  // indefinite, or longer than any datagram
      if (static_cast<size_t>(end_ - p_) < count) return false;
      len = 0;
      for (size_t i = 0; i < count; ++i) len = (len << 8) | *p_++;
    }
    if (len > static_cast<size_t>(end_ - p_)) return false;
    content = Bytes(p_, len);
    p_ += len;
    return true;
  }

  bool Expect(uint8_t wantTag, Bytes& content) {
    uint8_t tag = 0;
    return Element(tag, content) && tag == wantTag;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

bool DecodeSigned(Bytes c, int64_t& out) {
  if (c.empty() || c.size() > 8) return false;
  uint64_t v = (c[0] & 0x80) ? ~uint64_t{0} : 0;
  for (uint8_t b : c) v = (v << 8) | b;
  out = static_cast<int64_t>(v);
  return true;
}

bool DecodeInt32(Bytes c, int32_t& out) {
  int64_t v = 0;
  if (!DecodeSigned(c, v) || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Unsigned values of at most maxBytes bytes, with one leading zero byte allowed on top. A value
// whose top bit is set without that zero byte is read as unsigned too: agents send such counters.
bool DecodeUnsigned(Bytes c, size_t maxBytes, uint64_t& out) {
  if (c.empty()) return false;
  if (c.size() == maxBytes + 1 && c[0] == 0) c = c.subspan(1);
  if (c.size() > maxBytes) return false;
  uint64_t v = 0;
  for (uint8_t b : c) v = (v << 8) | b;
  out = v;
  return true;
}

bool DecodeOid(Bytes c, SnmpOid& out) {
  out.clear();
  if (c.empty()) return false;
  constexpr uint64_t kMaxArc = 0xFFFFFFFFu;
  uint64_t v = 0;
  bool inArc = false;
  for (uint8_t b : c) {
    if (!inArc && b == 0x80) return false;  // a sub-identifier never starts with a zero group
    v = (v << 7) | (b & 0x7F);
    if (v > kMaxArc + 80) return false;
    inArc = true;
    if (b & 0x80) continue;
    if (out.empty()) {
      if (v < 40) {
        out.push_back(0);
        out.push_back(static_cast<uint32_t>(v));
      } else if (v < 80) {
        out.push_back(1);
        out.push_back(static_cast<uint32_t>(v - 40));
      } else {
        out.push_back(2);
        out.push_back(static_cast<uint32_t>(v - 80));
      }
    } else {
      if (v > kMaxArc || out.size() >= kSnmpMaxOidArcs) return false;
      out.push_back(static_cast<uint32_t>(v));
    }
    v = 0;
    inArc = false;
  }
  return !inArc;  // the last sub-identifier must be complete
}

bool DecodeValue(uint8_t tag, Bytes c, SnmpValue& value) {
  value.syntax = static_cast<SnmpSyntax>(tag);
  switch (tag) {
    case kTagInteger: {
      int32_t v = 0;
      if (!DecodeInt32(c, v)) return false;
      value.integer = v;
      return true;
    }
    case static_cast<uint8_t>(SnmpSyntax::kNull):
    case static_cast<uint8_t>(SnmpSyntax::kNoSuchObject):
    case static_cast<uint8_t>(SnmpSyntax::kNoSuchInstance):
    case static_cast<uint8_t>(SnmpSyntax::kEndOfMibView):
      return c.empty();
    case kTagOid:
      return DecodeOid(c, value.oid);
    case static_cast<uint8_t>(SnmpSyntax::kIpAddress):
      if (c.size() != 4) return false;
      value.bytes.assign(c.begin(), c.end());
      return true;
    case static_cast<uint8_t>(SnmpSyntax::kCounter32):
    case static_cast<uint8_t>(SnmpSyntax::kGauge32):
    case static_cast<uint8_t>(SnmpSyntax::kTimeTicks):
    case static_cast<uint8_t>(SnmpSyntax::kUInteger32):
      return DecodeUnsigned(c, 4, value.number);
    case static_cast<uint8_t>(SnmpSyntax::kCounter64):
      return DecodeUnsigned(c, 8, value.number);
    default:
      // OCTET STRING, Opaque, and any other primitive application type kept as its bytes.
      if (tag != kTagOctetString && (tag < 0x40 || tag > 0x5E)) return false;
      value.bytes.assign(c.begin(), c.end());
      return true;
  }
}

bool IsStandardPdu(uint8_t tag) {
  return (tag >= 0xA0 && tag <= 0xA3) || (tag >= 0xA5 && tag <= 0xA8);
}

bool DecodePdu(uint8_t tag, Bytes content, SnmpPdu& pdu) {
  pdu.type = static_cast<SnmpPduType>(tag);
  Reader r(content);
  Bytes c;
  int32_t requestId = 0;
  if (!r.Expect(kTagInteger, c) || !DecodeInt32(c, requestId)) return false;
  pdu.requestId = static_cast<uint32_t>(requestId);
  if (!r.Expect(kTagInteger, c) || !DecodeInt32(c, pdu.errorStatus)) return false;
  if (!r.Expect(kTagInteger, c) || !DecodeInt32(c, pdu.errorIndex)) return false;
  Bytes list;
  if (!r.Expect(kTagSequence, list) || !r.AtEnd()) return false;

  Reader items(list);
  size_t count = 0;
  while (!items.AtEnd()) {
    Bytes item;
    if (!items.Expect(kTagSequence, item)) return false;
    if (count == pdu.varbinds.size()) pdu.varbinds.emplace_back();
    SnmpVarBind& vb = pdu.varbinds[count++];
    Reader v(item);
    Bytes name;
    if (!v.Expect(kTagOid, name) || !DecodeOid(name, vb.name)) return false;
    uint8_t valueTag = 0;
    Bytes valueBytes;
    if (!v.Element(valueTag, valueBytes) || !v.AtEnd()) return false;
    if (!DecodeValue(valueTag, valueBytes, vb.value)) return false;
  }
  pdu.varbinds.resize(count);
  return true;
}

}  // namespace

bool SnmpEncodeMessage(const SnmpMessage& message, std::vector<uint8_t>& out) {
  ReverseWriter w(out);
  const SnmpPdu& pdu = message.pdu;
  const size_t messageMark = w.Mark();
  const size_t pduMark = w.Mark();
  const size_t listMark = w.Mark();
  for (auto vb = pdu.varbinds.rbegin(); vb != pdu.varbinds.rend(); ++vb) {
    const size_t itemMark = w.Mark();
    if (!EncodeValue(w, vb->value)) return false;
    if (!SnmpOidValid(vb->name)) return false;
    w.Oid(kTagOid, vb->name);
    w.Header(kTagSequence, itemMark);
    if (w.Mark() > kSnmpMaxMessageSize) return false;
  }
  w.Header(kTagSequence, listMark);
  w.Signed(kTagInteger, pdu.errorIndex);
  w.Signed(kTagInteger, pdu.errorStatus);
  w.Signed(kTagInteger, static_cast<int32_t>(pdu.requestId));
  w.Header(static_cast<uint8_t>(pdu.type), pduMark);
  if (message.community.size() > kSnmpMaxMessageSize) return false;
  const size_t communityMark = w.Mark();
  w.Bytes(message.community);
  w.Header(kTagOctetString, communityMark);
  w.Signed(kTagInteger, static_cast<int64_t>(message.version));
  w.Header(kTagSequence, messageMark);
  if (out.size() > kSnmpMaxMessageSize) return false;
  std::reverse(out.begin(), out.end());
  return true;
}

bool SnmpDecodeMessage(std::span<const uint8_t> datagram, SnmpMessage& message) {
  Reader top(datagram);
  Bytes body;
  if (!top.Expect(kTagSequence, body) || !top.AtEnd()) return false;
  Reader r(body);
  Bytes c;
  int32_t version = 0;
  if (!r.Expect(kTagInteger, c) || !DecodeInt32(c, version)) return false;
  if (version != 0 && version != 1) return false;
  message.version = static_cast<SnmpVersion>(version);
  if (!r.Expect(kTagOctetString, c)) return false;
  message.community.assign(c.begin(), c.end());
  uint8_t pduTag = 0;
  Bytes pduBytes;
  if (!r.Element(pduTag, pduBytes) || !r.AtEnd() || !IsStandardPdu(pduTag)) return false;
  return DecodePdu(pduTag, pduBytes, message.pdu);
}

}  // namespace kestrin::platform
