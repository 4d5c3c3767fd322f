#include "manager/dialogs/dialog_form.h"

#include <utility>

#include "common/res_string.h"
#include "common/win_format.h"
#include "manager/dialogs/dialog_texts.h"
#include "manager/manager_texts.h"
#include "manager/write_refusal.h"

namespace kestrin {

const std::u16string& DialogValues::Text(int id) const {
  static const std::u16string empty;
  const auto found = texts.find(id);
  return found == texts.end() ? empty : found->second;
}

bool DialogValues::Checked(int id) const {
  const auto found = checks.find(id);
  return found != checks.end() && found->second;
}

int DialogValues::Choice(int id) const {
  const auto found = choices.find(id);
  return found == choices.end() ? -1 : found->second;
}

std::optional<DialogRefusal> FileWriteRefused(int result, uint32_t error,
                                              const std::u16string& path, int control) {
  if (result == 0) return std::nullopt;
  char16_t text[kResStringMaxChars];
  const size_t length =
      FormatResString(text, kResStringMaxChars, kMsgExportFailed, result, error, path);
  DialogRefusal refusal;
  refusal.kind = MessageKind::kError;
  refusal.text.assign(text, length);
  if (const std::u16string why = WriteRefusalText(path); !why.empty()) {
    refusal.text += u"\r\n" + why;
  }
  refusal.control = control;
  refusal.restoreText = false;
  return refusal;
}

void SetEnabled(ControlStates& states, std::initializer_list<int> ids, bool enabled) {
  for (int id : ids) states.enabled[id] = enabled;
}

int IntervalTyped(std::u16string_view text, int low, int high) {
  if (text.empty() || text.size() > 3) return -1;
  int value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
  }
  return value >= low && value <= high ? value : -1;
}

DialogRefusal IntervalRefusal(int control, int low, int high, std::u16string restore) {
  DialogRefusal refusal;
  refusal.kind = MessageKind::kWarning;
  refusal.text = FormatWindows(ResStringText(kMsgIntervalOutOfRange), low, high);
  refusal.control = control;
  refusal.restore = std::move(restore);
  return refusal;
}

std::u16string LimitMessage(uint32_t id, int limit) {
  return FormatWindows(ResStringText(id), limit);
}

}  // namespace kestrin
