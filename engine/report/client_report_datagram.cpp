#include "engine/report/client_report_datagram.h"

#include <algorithm>

#include "common/sjis_text.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A text as the stored files take it: up to its first NUL.
std::string_view UntilNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// A one-line text: up to its first NUL, CR or LF.
std::string_view LineText(std::string_view text) {
  return text.substr(0, text.find_first_of(std::string_view("\0\r\n", 3)));
}

// A text cut to one byte less than its stored width, never between the bytes of a pair.
std::string FieldCut(std::string_view text, size_t width) {
  if (width == 0) return {};
  return std::string(text.substr(0, SjisTruncate(text, width - 1)));
}

// The position after the line end that starts at `pos` (CR LF, LF or a lone CR).
size_t LineEndSkip(std::string_view text, size_t pos) {
  if (pos < text.size() && text[pos] == '\r')
    ++pos;
  else if (pos < text.size() && text[pos] == '\n')
    return pos + 1;
  if (pos < text.size() && text[pos] == '\n') ++pos;
  return pos;
}

size_t LineEndFind(std::string_view text, size_t from) {
  return from > text.size() ? std::string_view::npos : text.find_first_of("\r\n", from);
}

// Splits `text` at `separator` into at most `count` fields; missing fields stay empty, and what
// follows the last one is not read.
template <size_t N>
std::array<std::string_view, N> FieldsSplit(std::string_view text, char separator) {
  std::array<std::string_view, N> fields{};
  size_t start = 0;
  for (size_t i = 0; i < N && start <= text.size(); ++i) {
    const size_t end = std::min(text.find(separator, start), text.size());
    fields[i] = text.substr(start, end - start);
    start = end + 1;
  }
  return fields;
}

// Section 1's lines 1 and 2 within part 1's first bytes: line 2 holds the host texts A and B.
// Returns kClientReportPartOneShort when line 2 does not end there or too little follows it,
// kClientReportHostTextsBad (A and B left empty) when it is not "A[--]B".
int HeadParse(std::string_view part, ClientReport& out) {
  const std::string_view head = part.substr(0, kClientReportHeadBytes);
  const size_t lineOneEnd = LineEndFind(head, 0);
  if (lineOneEnd == std::string_view::npos) return kClientReportPartOneShort;
  const size_t lineTwoStart = LineEndSkip(head, lineOneEnd);
  const size_t lineTwoEnd = LineEndFind(head, lineTwoStart);
  if (lineTwoEnd == std::string_view::npos) return kClientReportPartOneShort;
  if (part.size() - LineEndSkip(part, lineTwoEnd) < kClientReportAfterLineTwo) {
    return kClientReportPartOneShort;
  }

  const std::string_view lineTwo = UntilNul(head.substr(lineTwoStart, lineTwoEnd - lineTwoStart));
  const size_t separator = lineTwo.find(kClientReportHostSeparator);
  const size_t afterSeparator = separator + sizeof kClientReportHostSeparator - 1;
  if (separator == std::string_view::npos || separator == 0 || afterSeparator >= lineTwo.size()) {
    return kClientReportHostTextsBad;
  }
  out.hostA = FieldCut(lineTwo.substr(0, separator), kHostTextWidthA);
  out.hostB = FieldCut(lineTwo.substr(afterSeparator), kHostTextWidthB);
  return kClientReportStored;
}

// A section's lines 1 and 3 and its S.M.A.R.T. block, when it has four lines and the block lies
// wholly inside it.
std::optional<ClientDriveSection> SectionParse(std::string_view section) {
  const size_t lineOneEnd = LineEndFind(section, 0);
  if (lineOneEnd == std::string_view::npos) return std::nullopt;
  const size_t lineTwoEnd = LineEndFind(section, LineEndSkip(section, lineOneEnd));
  if (lineTwoEnd == std::string_view::npos) return std::nullopt;
  const size_t lineThreeStart = LineEndSkip(section, lineTwoEnd);
  const size_t lineThreeEnd = LineEndFind(section, lineThreeStart);
  if (lineThreeEnd == std::string_view::npos) return std::nullopt;
  const size_t lineFourStart = LineEndSkip(section, lineThreeEnd);
  if (section.size() - lineFourStart < kSmartBlockSkip + kSmartBlockBytes) return std::nullopt;

  const auto* block =
      reinterpret_cast<const uint8_t*>(section.data() + lineFourStart + kSmartBlockSkip);
  return ClientDriveSection{UntilNul(section.substr(0, lineOneEnd)),
                            UntilNul(section.substr(lineThreeStart, lineThreeEnd - lineThreeStart)),
                            std::span<const uint8_t, kSmartBlockBytes>(block, kSmartBlockBytes)};
}

// The start of the next line at or after `from` that begins with the boundary text.
size_t BoundaryLineFind(std::string_view part, size_t from) {
  for (size_t at = part.find(kClientReportBoundary, from); at != std::string_view::npos;
       at = part.find(kClientReportBoundary, at + 1)) {
    if (at > 0 && (part[at - 1] == '\n' || part[at - 1] == '\r')) return at;
  }
  return std::string_view::npos;
}

// Part 1 cut into its sections, by number; a section without a drive's data is empty. A section
// that starts too near the end of the part ends the list.
std::vector<std::optional<ClientDriveSection>> SectionsParse(std::string_view part) {
  std::vector<std::optional<ClientDriveSection>> sections;
  size_t start = 0;
  while (sections.size() < kClientReportSectionsMax) {
    if (start > part.size() || part.size() - start < kClientReportSectionTail) break;
    const size_t boundary = BoundaryLineFind(part, start);
    const size_t end = boundary == std::string_view::npos ? part.size() : boundary;
    sections.push_back(SectionParse(part.substr(start, end - start)));
    if (boundary == std::string_view::npos) break;
    start = boundary + kClientReportBoundarySkip;
  }
  return sections;
}

// Part 5's names: each one is followed by "/////"; a last name without them is not one.
std::vector<std::string_view> DriveNamesSplit(std::string_view part) {
  std::vector<std::string_view> names;
  const std::string_view end = kClientReportNameEnd;
  size_t start = 0;
  for (size_t at = part.find(end); at != std::string_view::npos; at = part.find(end, start)) {
    names.push_back(part.substr(start, at - start));
    start = at + end.size();
  }
  return names;
}

}  // namespace

bool ClientMacTextValid(std::string_view mac) {
  if (mac.size() != kClientReportMacChars) return false;
  for (size_t i = 0; i < mac.size(); ++i) {
    const char c = mac[i];
    const bool ok = i % 3 == 2 ? c == '-' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return true;
}

std::string DriveNameClean(std::string_view raw) {
  std::string name;
  for (size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (platform::IsSjisLeadByte(c)) {
      // A pair stays whole (its second byte may be a '\'); a lead byte without one goes.
      if (i + 1 < raw.size() && platform::IsSjisTrailByte(static_cast<unsigned char>(raw[i + 1]))) {
        name += raw.substr(i, 2);
        ++i;
      }
      continue;
    }
    const bool control = c < 0x20 || c == 0x7F;
    const bool notACharacter = c == 0x80 || c == 0xA0 || c >= 0xFD;
    if (control || notACharacter || c == '/' || c == '\\') continue;
    name += static_cast<char>(c);
  }
  name.resize(SjisTruncate(name, kDriveNameBytes));
  return name;
}

bool DriveNameUsable(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

bool ClientReportSizeAcceptable(std::span<const uint8_t> buffer, size_t size) {
  if (size <= kClientReportSmallest || size > kClientReportLargest || size > buffer.size()) {
    return false;
  }
  return ReportU32(buffer, kClientReportTotalOffset) == size;
}

int ClientReportParse(std::span<const uint8_t> datagram, ClientReport& out) {
  out = ClientReport{};
  if (datagram.size() < kClientReportHeaderBytes) return kClientReportTotalWrong;

  std::array<uint32_t, kClientReportParts> lengths{};
  for (size_t i = 0; i < kClientReportParts; ++i) {
    lengths[i] = ReportU32(datagram, kClientReportLengthsOffset + 4 * i);
  }
  if (std::any_of(lengths.begin(), lengths.begin() + 5, [](uint32_t n) { return n == 0; })) {
    return kClientReportPartEmpty;
  }
  // Summed in 64 bits, so that no set of lengths wraps round to the size.
  uint64_t total = kClientReportHeaderBytes;
  for (uint32_t length : lengths) total += length;
  if (total != ReportU32(datagram, kClientReportTotalOffset) || total != datagram.size()) {
    return kClientReportTotalWrong;
  }
  const std::string_view mac = AsText(datagram.first(kClientReportMacChars));
  if (!ClientMacTextValid(mac)) return kClientReportMacMalformed;

  std::array<std::span<const uint8_t>, kClientReportParts> partBytes{};
  std::array<std::string_view, kClientReportParts> parts{};
  size_t offset = kClientReportHeaderBytes;
  for (size_t i = 0; i < kClientReportParts; ++i) {
    partBytes[i] = datagram.subspan(offset, lengths[i]);
    parts[i] = AsText(partBytes[i]);
    offset += lengths[i];
  }

  const int code = HeadParse(parts[0], out);
  if (code == kClientReportPartOneShort) return code;
  out.macText = mac;

  const auto f = FieldsSplit<kHostFieldsF>(LineText(parts[1]), ',');
  for (size_t i = 0; i < kHostFieldsF; ++i) out.f[i] = FieldCut(f[i], kHostFieldWidthsF[i]);
  std::replace(out.f[16].begin(), out.f[16].end(), '.', ',');
  const auto g = FieldsSplit<kHostFieldsG>(LineText(parts[2]), ',');
  for (size_t i = 0; i < kHostFieldsG; ++i) out.g[i] = FieldCut(g[i], kHostFieldWidthsG[i]);
  const std::string_view h = LineText(parts[3]);
  const size_t colon = h.find(':');
  out.h0 = h.substr(0, colon);
  out.h1 = colon == std::string_view::npos ? std::string_view() : h.substr(colon + 1);

  const std::vector<std::optional<ClientDriveSection>> sections = SectionsParse(parts[0]);
  for (std::string_view raw : DriveNamesSplit(parts[4])) {
    ClientDrive& drive = out.drives.emplace_back();
    drive.name = DriveNameClean(raw);
    drive.usable = DriveNameUsable(drive.name);
    const size_t number = out.drives.size() - 1;
    if (drive.usable && number < sections.size()) drive.section = sections[number];
  }
  out.printerList = partBytes[5];
  out.extraInfo = partBytes[6];
  return code;
}

}  // namespace kestrin
