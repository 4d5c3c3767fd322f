#pragma once
// The device detail view: what the manager knows of one device of the linked-device list (its
// row of the view, a few of its files in the Devs folder, the engine's state and the start of the
// last search), and the view of one server service that the engine detected on it. Read only;
// the one thing the view changes is the row's service choice, which the service view takes.
//
// The device's files come from a folder that every member of the group may write: each is read
// with a bound, and a missing, short or damaged file shows as "not there".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "manager/dialogs/detail_texts.h"
#include "manager/views/linked_device_view.h"

namespace kestrin {

// Controls of the device and printer/UPS detail views.
enum DeviceDetailControl : int {
  kDetailStatus = 578,
  kDetailDeviceType = 579,
  kDetailDnsName = 580,
  kDetailNetbiosName = 581,
  kDetailOs = 582,
  kDetailVendor = 583,
  kDetailAdministrator = 584,
  kDetailAddress = 585,
  kDetailMac = 586,
  kDetailReadCommunity = 587,
  kDetailWriteCommunity = 588,
  kDetailAlert = 589,
  kDetailWhiteListedAt = 590,
  kDetailFirstDetected = 591,
  kDetailLastUpdated = 592,
  kDetailEngineState = 595,
  kDetailLastSearch = 597,
  // The resource block: three labels and their values.
  kDetailResourceLabel1 = 541,
  kDetailResourceLabel2 = 542,
  kDetailResourceLabel3 = 543,
  kDetailResourceValue1 = 544,
  kDetailResourceValue2 = 545,
  kDetailResourceValue3 = 546,
  // The device view's lists and its service button.
  kDetailSharedFolders = 1101,
  kDetailServerServices = 1102,
  kDetailDetectedServices = 1103,
  kDetailServiceButton = 1104,
};

// The list of a device's shared folders, written by the site's own tools (nothing in this system
// writes it): text lines, each item after a ")-" pair.
inline constexpr char kSharedFolderListSuffix[] = ".shd";
inline constexpr uint32_t kSharedFolderListBytes = 1400;
// The most characters a shared-folder item keeps.
inline constexpr size_t kSharedFolderItemChars = 280;

// Where the views read from, and what the engine's state is.
struct DetailSources {
  std::u16string devsFolder;
  std::u16string applicationLogFolder;
  uint32_t engineStatus = 0;
};

struct DeviceDetail {
  ControlTexts texts;
  std::vector<std::u16string> sharedFolders;     // 1101
  std::vector<std::u16string> serverServices;    // 1102
  std::vector<std::u16string> detectedServices;  // 1103
  bool serviceButtonEnabled = true;              // 1104
};

// The fields the device and the printer/UPS views share (578, 580..592, 595, 597); the device
// type (579) is each view's own.
void DeviceDetailCommonFill(const LinkedDeviceRow& row, const DetailSources& sources,
                            ControlTexts& texts);

// The whole device view.
DeviceDetail DeviceDetailFill(const LinkedDeviceRow& row, const DetailSources& sources);

// The items of a shared-folder list: in every whole line (ended by CR, LF or CR LF), the rest of
// the line after each ")-" pair, at most kSharedFolderItemChars characters.
std::vector<std::u16string> SharedFolderItems(std::span<const uint8_t> bytes);

// Service choices, as the device row keeps the last one.
enum ServiceChoice : uint8_t {
  kServiceChoiceNone = 0,
  kServiceChoiceTelnet = 1,
  kServiceChoiceFtp = 2,
  kServiceChoiceWeb = 3,
  kServiceChoiceMail = 4,
};
// The choice an item of the detected-services list names, by its start.
uint8_t ServiceChoiceOf(std::u16string_view item);

// Controls of the service view.
enum ServiceDetailControl : int {
  kServiceDetailDnsName = 571,
  kServiceDetailAddress = 572,
  kServiceDetailMac = 573,
  kServiceDetailName = 574,
  kServiceDetailAnswerCode = 575,
  kServiceDetailServer = 576,
  kServiceDetailLocation = 577,
  kServiceDetailScriptEngine = 578,
  kServiceDetailPoweredBy = 579,
};
// The most bytes of a service-answer file the view reads.
inline constexpr uint32_t kServiceInfoReadBytes = 2000;

// The service view of `choice` (any value but 1..3 is Mail) from the device's answer file.
ControlTexts ServiceDetailFill(const LinkedDeviceRow& row, uint8_t choice,
                               const std::u16string& devsFolder);

// The values of a service-answer file's "Key:value" lines over `texts` (keys compared at the line
// start, case-sensitively; the value starts one character after the key and may be empty; a later
// line replaces an earlier one; a line that ends with the key and a last line without CR or LF
// are not taken).
void ServiceInfoValues(std::span<const uint8_t> bytes, ControlTexts& texts);

}  // namespace kestrin
