#include "manager/dialogs/switch_alerts.h"

#include <string>

#include "common/number_text.h"

namespace kestrin {
namespace {

constexpr AlertItem kHealthItems[] = {
    {1102, 1103, kHealthTemperature, &SwitchEditBuffer::temperatureLimit, 21, 99, 50, 3},
    {1104, 1105, kHealthCpu, &SwitchEditBuffer::cpuLimit, 1, 99, 70, 3},
    {1106, 1107, kHealthMemory, &SwitchEditBuffer::memoryLimit, 1, 99, 70, 3},
};

constexpr AlertItem kTrafficItems[] = {
    {1102, 1103, kTrafficInOctets, &SwitchEditBuffer::rxByteLimit, 1, 999, 5, 4},
    {1104, 1105, kTrafficOutOctets, &SwitchEditBuffer::txByteLimit, 1, 999, 5, 4},
    {1106, 1107, kTrafficInDiscards, &SwitchEditBuffer::rxDiscardLimit, 1, 199, 10, 3},
    {1108, 1109, kTrafficOutDiscards, &SwitchEditBuffer::txDiscardLimit, 1, 199, 10, 3},
    {1110, 1111, kTrafficInErrors, &SwitchEditBuffer::rxErrorLimit, 1, 199, 10, 3},
    {1112, 1113, kTrafficOutErrors, &SwitchEditBuffer::txErrorLimit, 1, 199, 10, 3},
};

uint8_t& Items(AlertKind kind, SwitchEditBuffer& buffer) {
  return kind == AlertKind::kHealth ? buffer.healthItems : buffer.trafficItems;
}

uint8_t MailBit(AlertKind kind) {
  return kind == AlertKind::kHealth ? kMonitorHealth : kMonitorTraffic;
}

std::u16string Number(unsigned value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

}  // namespace

std::span<const AlertItem> AlertItems(AlertKind kind) {
  if (kind == AlertKind::kHealth) return kHealthItems;
  return kTrafficItems;
}

AlertForm AlertFormOpen(AlertKind kind, const SwitchEditBuffer& buffer) {
  AlertForm form;
  form.kind = kind;
  const uint8_t items = kind == AlertKind::kHealth ? buffer.healthItems : buffer.trafficItems;
  const std::span<const AlertItem> list = AlertItems(kind);
  for (size_t i = 0; i < list.size(); ++i) {
    const AlertItem& item = list[i];
    form.checked[i] = (items & item.bit) != 0;
    form.values[i] = Number(form.checked[i] ? buffer.*item.threshold : item.fallback);
  }
  form.mail = (buffer.mailFlags & MailBit(kind)) != 0;
  return form;
}

void AlertFormApply(const AlertForm& form, SwitchEditBuffer& buffer) {
  uint8_t& items = Items(form.kind, buffer);
  items = 0;
  buffer.mailFlags &= static_cast<uint8_t>(~MailBit(form.kind));
  const std::span<const AlertItem> list = AlertItems(form.kind);
  for (size_t i = 0; i < list.size(); ++i) {
    const AlertItem& item = list[i];
    buffer.*item.threshold = item.fallback;
    if (!form.checked[i]) continue;
    const int32_t value = ParseDecimalW(form.values[i].c_str(), item.digits);
    if (value < item.low || value > item.high) continue;
    buffer.*item.threshold = static_cast<uint16_t>(value);
    items |= item.bit;
  }
  if (form.mail) buffer.mailFlags |= MailBit(form.kind);
}

}  // namespace kestrin
