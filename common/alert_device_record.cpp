#include "common/alert_device_record.h"

#include <algorithm>
#include <cstring>

#include "common/sjis_text.h"

namespace kestrin {
namespace {

// A slot marker starts at text[i]: "$", a digit 1..7 and ",". Returns the slot or -1.
int MarkerAt(std::string_view text, size_t i) {
  if (i + 2 >= text.size() || text[i] != '$' || text[i + 2] != ',') return -1;
  const char digit = text[i + 1];
  if (digit < '1' || digit > '7') return -1;
  return digit - '1';
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A slot's text made safe for the line: no line end, no marker.
std::string SlotForLine(std::string_view text) {
  text = text.substr(0, SjisTruncate(text, kAlertSlotMax));
  std::string safe(text);
  for (size_t i = 0; i < safe.size(); ++i) {
    if (safe[i] == '\r' || safe[i] == '\n' || safe[i] == '\0') {
      safe[i] = ' ';
    } else if (MarkerAt(safe, i) >= 0) {
      safe[i] = '?';
    }
  }
  return safe;
}

// A writer's record text holds one line end, CR LF, as its last two bytes (AlertTextBuild).
size_t FirstLineEnd(std::span<const uint8_t> text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') return i;
  }
  return text.size();
}

bool TextWhole(std::span<const uint8_t> text) {
  return text.size() >= 2 && FirstLineEnd(text) == text.size() - 2 &&
         text[text.size() - 2] == '\r' && text[text.size() - 1] == '\n';
}

// What there is of the text of a record that the file ends inside of can be the start of a
// writer's text: no line end but for a CR as its last byte. A line end before shows that its text
// ended there and more follows: its length is damaged.
bool TextCutShort(std::span<const uint8_t> text) {
  const size_t end = FirstLineEnd(text);
  return end == text.size() || (end == text.size() - 1 && text[end] == '\r');
}

}  // namespace

AlertSlots AlertTextParse(std::string_view text, bool normalise) {
  AlertSlots slots;
  text = text.substr(0, std::min(text.size(), kAlertTextReadMax));
  const size_t lineEnd = text.find_first_of("\r\n");
  if (lineEnd != std::string_view::npos) text = text.substr(0, lineEnd);

  int current = -1;  // the slot whose text is being read
  size_t start = 0;
  int last = -1;  // the slot that reaches the line's end
  for (size_t i = 0; i <= text.size(); ++i) {
    const int marker = i < text.size() ? MarkerAt(text, i) : -1;
    if (marker < 0 && i < text.size()) continue;
    if (current >= 0) {
      slots[static_cast<size_t>(current)] = std::string(text.substr(start, i - start));
      last = current;
    }
    if (marker < 0) break;
    current = marker;
    start = std::min(i + 4, text.size());
    i = start - 1;  // the next marker may follow at once
  }
  if (!normalise) return slots;

  if (last >= 0 && EndsWith(slots[static_cast<size_t>(last)], kAlertEndMark)) {
    std::string& slot = slots[static_cast<size_t>(last)];
    slot.resize(slot.size() - kAlertEndMark.size());
  }
  for (std::string& slot : slots) {
    // A NUL would end the text for every reader that copies it as a C string.
    slot.resize(std::min(slot.size(), slot.find('\0')));
    if (slot == kAlertEmptySlot) slot.clear();
    slot.resize(SjisTruncate(slot, kAlertSlotMax));
  }
  return slots;
}

std::string AlertTextBuild(const AlertSlots& slots) {
  std::string text;
  for (size_t i = 0; i < slots.size(); ++i) {
    text += '$';
    text += static_cast<char>('1' + i);
    text += ",$";
    const std::string safe = SlotForLine(slots[i]);
    text += safe.empty() ? std::string(kAlertEmptySlot) : safe;
  }
  text += kAlertEndMark;
  text += "\r\n";
  return text;
}

bool AlertRecordAppend(const DeviceListRecord& head, const AlertSlots& slots, std::string& out) {
  const std::string text = AlertTextBuild(slots);
  const size_t length = kAlertHeadBytes + text.size();
  if (length > 0xFFFF) return false;
  DeviceListRecord written = head;
  written.alertLength = static_cast<uint16_t>(length);
  out.append(reinterpret_cast<const char*>(&written), kAlertHeadBytes);
  out += text;
  return true;
}

std::vector<AlertRecord> AlertListParse(std::span<const uint8_t> file, bool normalise,
                                        AlertListTail tail) {
  std::vector<AlertRecord> records;
  size_t offset = 0;
  while (file.size() - offset >= kAlertHeadBytes) {
    AlertRecord record{};
    std::memcpy(&record.head, file.data() + offset, kAlertHeadBytes);
    const size_t length = record.head.alertLength;
    // A zero or short length would never move on: the walk ends here.
    if (length < kAlertHeadBytes) break;
    const size_t remaining = file.size() - offset;
    const bool cut = length > remaining;
    if (cut && tail == AlertListTail::kDropCut) break;
    // The text never reaches past the bytes there are.
    const size_t textBytes = std::min(length, remaining) - kAlertHeadBytes;
    const auto* text = reinterpret_cast<const char*>(file.data() + offset + kAlertHeadBytes);
    record.slots = AlertTextParse(std::string_view(text, textBytes), normalise);
    records.push_back(std::move(record));
    if (cut) break;
    offset += length;
  }
  return records;
}

AlertListExtent AlertListMeasure(std::span<const uint8_t> file) {
  AlertListExtent extent;
  while (file.size() - extent.wholeBytes >= kAlertHeadBytes) {
    const std::span<const uint8_t> rest = file.subspan(extent.wholeBytes);
    uint16_t length = 0;
    std::memcpy(&length, rest.data(), sizeof length);
    if (length < kAlertHeadBytes || length > kAlertRecordMaxBytes) {
      extent.damaged = true;
      break;
    }
    if (length > rest.size()) {
      extent.damaged = !TextCutShort(rest.subspan(kAlertHeadBytes));
      break;
    }
    if (!TextWhole(rest.subspan(kAlertHeadBytes, length - kAlertHeadBytes))) {
      extent.damaged = true;
      break;
    }
    extent.wholeBytes += length;
    ++extent.records;
  }
  return extent;
}

}  // namespace kestrin
