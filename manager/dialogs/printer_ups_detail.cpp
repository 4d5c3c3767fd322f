#include "manager/dialogs/printer_ups_detail.h"

#include <cstring>

#include "common/counter_history_records.h"
#include "common/device_values.h"
#include "common/os_class.h"
#include "common/win_format.h"
#include "manager/views/file_bytes.h"

namespace kestrin {
namespace {

constexpr char16_t kNoLabel[] = u"--------";

// The block's numbers are little-endian, as the records held in memory.
uint32_t U32At(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
// One counter row: the previous and current counts where known, and the change when the current
// count is known (against nothing, the whole count is the change). The counters are 32 bits wide
// and wrap: the change is the difference taken modulo 2^32 as a signed number, so a counter that
// passed 2^32 since the last poll still shows how far it moved on.
void CounterRow(uint32_t previous, uint32_t current, int previousControl, int currentControl,
                int changeControl, ControlTexts& texts) {
  if (previous != kNoPreviousCount) texts[previousControl] = FormatWindows(u"%u", previous);
  if (current == kNoPreviousCount) return;
  texts[currentControl] = FormatWindows(u"%u", current);
  if (previous == kNoPreviousCount) {
    texts[changeControl] = FormatWindows(u"+%u", current);
    return;
  }
  const uint32_t forward = current - previous;
  const uint32_t back = previous - current;
  texts[changeControl] = static_cast<int32_t>(forward) >= 0 ? FormatWindows(u"+%u", forward)
                                                            : FormatWindows(u"-%u", back);
}

std::u16string BatteryStatusText(uint8_t status) {
  switch (status) {
    case 1:
      return u"不明 1";
    case 2:
      return u"正常";
    case 3:
      return u"容量低下";
    case 4:
      return u"バッテリ異常";
    default:
      return u"不明 2";
  }
}

// Output status of an enterprise-318 UPS.
std::u16string Enterprise318SourceText(uint8_t status) {
  switch (status) {
    case 1:
      return u"不明 1";
    case 2:
      return u"商用電源";
    case 3:
      return u"バッテリ駆動";
    default:
      return u"不明 2";
  }
}

// upsOutputSource of the UPS MIB.
std::u16string UpsMibSourceText(uint8_t source) {
  switch (source) {
    case 1:
      return u"不明 1";
    case 2:
      return u"供給原なし";
    case 3:
      return u"商用電源";
    case 4:
      return u"バイパス";
    case 5:
      return u"バッテリ";
    case 6:
      return u"昇圧中";
    case 7:
      return u"降圧中";
    default:
      return u"不明 2";
  }
}

std::u16string ReplaceBatteryText(uint8_t indicator) {
  switch (indicator) {
    case 1:
      return u"バッテリ交換 : 不要";
    case 2:
      return u"バッテリ交換 : 必要";
    default:
      return u"バッテリ交換 : 不明";
  }
}

void PrinterFill(const LinkedDeviceRow& row, const DetailSources& sources, ControlTexts& texts) {
  texts[kCounterRowLabel1] = u"印刷回数";
  texts[kCounterRowLabel2] = u"電源ON";
  for (int control : {kDetailResourceLabel1, kDetailResourceLabel2, kDetailResourceLabel3}) {
    texts[control] = kNoLabel;
  }
  texts[kStatusLine1] =
      FormatWindows(u"デバイスステータス : (%d)", row.values[kPrinterDeviceStatusAt]);
  texts[kStatusLine2] = FormatWindows(u"プリンタステータス : (%d)", row.values[kPrinterStatusAt]);
  texts[kStatusLine3] =
      FormatWindows(u"ステータスコード : (%02X)", row.values[kPrinterErrorStateAt]);
  std::vector<uint8_t> bytes;
  if (ViewFileRead(DeviceFilePath(sources.devsFolder, row.mac, kPrinterNowSuffix),
                   sizeof(PrinterCounters), bytes) == 0) {
    PrinterCounterTexts(bytes, texts);
  }
}

void UpsFill(const LinkedDeviceRow& row, const DetailSources& sources, PrinterUpsDetail& detail) {
  ControlTexts& texts = detail.texts;
  texts[kCounterRowLabel1] = u"バッテリ キャパシティ";
  texts[kCounterRowLabel2] = u"匡体温度";
  texts[kDetailResourceLabel1] = u"供給電源";
  texts[kDetailResourceLabel2] = u"供給時間";
  texts[kDetailResourceLabel3] = u"UPS状態";
  // The engine keeps the UPS's model where a computer keeps its domain, and its firmware version
  // or serial number where a computer keeps its NetBIOS name.
  texts[kDetailDnsNameLabel] = u"UPSモデル名";
  texts[kDetailDnsName] = DetailText(row.texts[kTextDomain]);
  detail.removedControls = {kCounterChangeLabel1, kCounterChangeLabel2, kCounterChange1,
                            kCounterChange2};
  texts[kDetailResourceValue3] = BatteryStatusText(row.values[kUpsBatteryStatusAt]);
  if (row.osSubtype == kUpsSubtypeEnterprise318) {
    texts[kDetailResourceValue1] = Enterprise318SourceText(row.values[kUpsOutputSourceAt]);
    texts[kDetailResourceValue2] = u"不明";
    texts[kStatusLine1] = ReplaceBatteryText(row.values[kUpsReplaceBatteryAt]);
    texts[kDetailNetbiosNameLabel] = u"シリアルナンバー";
  } else {
    texts[kDetailResourceValue1] = UpsMibSourceText(row.values[kUpsOutputSourceAt]);
    texts[kDetailResourceValue2] = BatteryTimeText(U32At(row.values + kUpsSecondsOnBatteryAt));
    texts[kStatusLine1] = u"";
    texts[kDetailNetbiosNameLabel] = u"ファームウェア";
  }
  texts[kStatusLine2] = u"";
  texts[kStatusLine3] = u"";
  std::vector<uint8_t> bytes;
  if (ViewFileRead(DeviceFilePath(sources.devsFolder, row.mac, kUpsNowSuffix), sizeof(UpsValues),
                   bytes) == 0) {
    UpsValueTexts(bytes, texts);
  }
}

}  // namespace

PrinterUpsDetail PrinterUpsDetailFill(const LinkedDeviceRow& row, const DetailSources& sources) {
  PrinterUpsDetail detail;
  ControlTexts& texts = detail.texts;
  DeviceDetailCommonFill(row, sources, texts);
  texts[kDetailDeviceType] = row.osType == kOsPrinter ? u"Print 機器" : u"UPS";
  for (int control : std::initializer_list<int>{kCounterPrevious1, kCounterPrevious2,
                                                kCounterCurrent1, kCounterCurrent2, kCounterChange1,
                                                kCounterChange2, kDetailResourceValue1,
                                                kDetailResourceValue2, kDetailResourceValue3}) {
    texts[control] = kDetailNoText;
  }
  if (row.osType == kOsPrinter) {
    PrinterFill(row, sources, texts);
  } else {
    UpsFill(row, sources, detail);
  }
  return detail;
}

void PrinterCounterTexts(std::span<const uint8_t> bytes, ControlTexts& texts) {
  if (bytes.size() < sizeof(PrinterCounters)) return;
  PrinterCounters counters;
  std::memcpy(&counters, bytes.data(), sizeof counters);
  CounterRow(counters.previousLifeCount, counters.lifeCount, kCounterPrevious1, kCounterCurrent1,
             kCounterChange1, texts);
  CounterRow(counters.previousPowerOnCount, counters.powerOnCount, kCounterPrevious2,
             kCounterCurrent2, kCounterChange2, texts);
}

void UpsValueTexts(std::span<const uint8_t> bytes, ControlTexts& texts) {
  if (bytes.size() < sizeof(UpsValues)) return;
  UpsValues values;
  std::memcpy(&values, bytes.data(), sizeof values);
  auto put = [&](uint16_t value, int control, const char16_t* format) {
    if (value != kNoPreviousValue) texts[control] = FormatWindows(format, value);
  };
  put(values.previousValue1, kCounterPrevious1, u"%4d%%");
  put(values.value1, kCounterCurrent1, u"%4d%%");
  put(values.previousValue2, kCounterPrevious2, u"%4d°");
  put(values.value2, kCounterCurrent2, u"%4d°");
}

// Each unit is the whole number of it left after the larger ones.
std::u16string BatteryTimeText(uint32_t seconds) {
  constexpr uint32_t kDay = 86400;
  constexpr uint32_t kHour = 3600;
  constexpr uint32_t kMinute = 60;
  if (seconds > kDay) {
    const uint32_t rest = seconds % kDay;
    return FormatWindows(u"%u日 %u時 %u分", seconds / kDay, rest / kHour, rest % kHour / kMinute);
  }
  if (seconds > kHour) {
    return FormatWindows(u"%u時間 %u分", seconds / kHour, seconds % kHour / kMinute);
  }
  if (seconds > kMinute) {
    return FormatWindows(u"%u分 %u秒", seconds / kMinute, seconds % kMinute);
  }
  if (seconds > 0) return FormatWindows(u"%u秒", seconds);
  return kDetailNoText;
}

}  // namespace kestrin
