#pragma once
// The hub's two alert threshold dialogs, opened from the hub registration dialog: health alerts
// (case temperature, CPU use, memory use) and traffic alerts (bytes, discarded and erroneous
// packets, received and sent). Each item has a box and a threshold edit, enabled while its box is
// checked; a mail box sends the alert to the administrator. OK rebuilds the items, thresholds and
// mail bit from the controls: an item whose threshold lies outside its range stays off with its
// default threshold, without a message. Cancel changes nothing.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "manager/dialogs/switch_form.h"

namespace kestrin {

enum class AlertKind { kHealth, kTraffic };

inline constexpr int kAlertMailBox = 1101;

// One item: its box and edit ids, its bit, its threshold in the buffer, the range it accepts,
// its default and the digits its edit takes.
struct AlertItem {
  int box;
  int edit;
  uint8_t bit;
  uint16_t SwitchEditBuffer::*threshold;
  uint16_t low;
  uint16_t high;
  uint16_t fallback;
  int digits;
};

// The items of a dialog, in the order of their controls.
std::span<const AlertItem> AlertItems(AlertKind kind);

inline constexpr size_t kMaxAlertItems = 6;

struct AlertForm {
  AlertKind kind = AlertKind::kHealth;
  bool mail = false;                                  // box 1101
  std::array<bool, kMaxAlertItems> checked{};         // the items' boxes
  std::array<std::u16string, kMaxAlertItems> values;  // the items' edits
};

// The form as the dialog opens over the buffer: every edit shows its default, an item that is on
// shows its threshold and a checked box.
AlertForm AlertFormOpen(AlertKind kind, const SwitchEditBuffer& buffer);

// Whether the edit of item i is enabled.
inline bool AlertEditEnabled(const AlertForm& form, size_t i) { return form.checked[i]; }

// OK: the buffer's items, thresholds and mail bit of this kind rebuilt from the form.
void AlertFormApply(const AlertForm& form, SwitchEditBuffer& buffer);

}  // namespace kestrin
