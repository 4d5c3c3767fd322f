#pragma once
// The detail view of a printer or a UPS: the fields every device view shows, then the printer's
// counters (the last two readings of its marker life and power-on counts, with their change) or
// the UPS's state (power source, time on battery, battery status and the last two readings of its
// battery capacity and temperature), from the device's value block and its ".prn.now" or
// ".ups.now" file in the Devs folder.

#include <span>
#include <vector>

#include "manager/dialogs/device_detail.h"

namespace kestrin {

// The counter block: two rows of previous, current and change, and three status lines.
enum PrinterUpsControl : int {
  kCounterRowLabel1 = 572,
  kCounterRowLabel2 = 573,
  kCounterPrevious1 = 604,
  kCounterPrevious2 = 605,
  kCounterCurrent1 = 606,
  kCounterCurrent2 = 607,
  kCounterChange1 = 608,
  kCounterChange2 = 609,
  kStatusLine1 = 547,
  kStatusLine2 = 548,
  kStatusLine3 = 549,
  // Labels of the UPS's model and of its firmware or serial number (the host and computer name
  // rows of the template).
  kDetailDnsNameLabel = 553,
  kDetailNetbiosNameLabel = 554,
  // The change column's labels of the two rows.
  kCounterChangeLabel1 = 602,
  kCounterChangeLabel2 = 603,
};

struct PrinterUpsDetail {
  ControlTexts texts;
  std::vector<int> removedControls;  // controls the UPS view has no use for
};

// The view of a printer (OS class type 14) or, for any other type, of a UPS.
PrinterUpsDetail PrinterUpsDetailFill(const LinkedDeviceRow& row, const DetailSources& sources);

// The printer's counter rows from the bytes of its ".prn.now" (nothing for a file shorter than
// the record).
void PrinterCounterTexts(std::span<const uint8_t> bytes, ControlTexts& texts);
// The UPS's rows from the bytes of its ".ups.now" (nothing for a file shorter than the record).
void UpsValueTexts(std::span<const uint8_t> bytes, ControlTexts& texts);

// The time on battery: days, hours and minutes above a day, hours and minutes above an hour,
// minutes and seconds above a minute, seconds, or "-----" for none.
std::u16string BatteryTimeText(uint32_t seconds);

}  // namespace kestrin
