#include "manager/dialogs/switch_apply.h"

#include <cstring>
#include <string>

#include "common/number_text.h"
#include "common/text_field.h"
#include "manager/dialogs/dialog_texts.h"
#include "manager/dialogs/registration_files.h"
#include "manager/manager.h"
#include "manager/registration_names.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr uint8_t kClassA = 1;
constexpr uint8_t kClassB = 2;
constexpr uint8_t kClassC = 3;

bool AllOctets(const uint8_t* octets, int count, uint8_t value) {
  for (int i = 0; i < count; ++i) {
    if (octets[i] != value) return false;
  }
  return true;
}

// Network octets of a class: one for A, two for B, three for C.
int NetworkOctets(uint8_t addressClass) { return addressClass; }

bool MaskContiguous(uint32_t mask) { return (~mask & (~mask + 1)) == 0; }

void Refuse(DialogRefusal& refusal, uint32_t message, int control, int number = 0) {
  refusal = DialogRefusal{};
  refusal.text = LimitMessage(message, number);
  refusal.control = control;
  // The form carries what the refused field shows now.
  refusal.restoreText = false;
}

uint32_t NameRefusal(std::string_view name, const GroupRecord& group, int except) {
  return RegistrationNameRefusal(name, SwitchNameFind(group, name, except) >= 0,
                                 {kMsgSwitchNameEmpty, kMsgSwitchNameTooLong, kMsgSwitchNameTaken});
}

// The community as it is stored: code page 932, the refusal's message when it is too long.
bool CommunityRead(const std::u16string& typed, std::string& community) {
  community = platform::Utf16ToCp932(typed);
  return community.size() <= kMaxCommunityBytes;
}

// The checks of name, address and communities that both forms share. `except` is the hub's own
// slot in an update, -1 for a new hub; `checkAddress` is false for a new virtual hub, whose range
// was checked already.
bool CommonChecks(SwitchForm& form, const GroupRecord& group, int except, bool checkAddress,
                  std::string& name, std::string& readCommunity, std::string& writeCommunity,
                  DialogRefusal& refusal) {
  name = RegistrationNameRead(form.name);
  if (const uint32_t message = NameRefusal(name, group, except)) {
    Refuse(refusal, message, kSwitchNameEdit, static_cast<int>(kMaxNameBytes));
    return false;
  }
  if (checkAddress) {
    uint32_t message = 0;
    if (AddressNumber(form.address) == 0 || AddressClass(form.address) > kClassC) {
      message = kMsgAddressInvalid;
    } else if (!form.virtualHub) {
      message = SwitchAddressRefusal(form.address);
    }
    if (message != 0) {
      Refuse(refusal, message, kSwitchAddress);
      return false;
    }
  }
  if (!CommunityRead(form.readCommunity, readCommunity)) {
    Refuse(refusal, kMsgCommunityTooLong, kSwitchReadCommunityEdit,
           static_cast<int>(kMaxCommunityBytes));
    return false;
  }
  if (!CommunityRead(form.writeCommunity, writeCommunity)) {
    Refuse(refusal, kMsgCommunityTooLong, kSwitchWriteCommunityEdit,
           static_cast<int>(kMaxCommunityBytes));
    return false;
  }
  return true;
}

// The settings both forms write into the slot.
void SlotSettings(SwitchSlot& slot, const SwitchForm& form, std::string_view name,
                  std::string_view readCommunity, std::string_view writeCommunity) {
  const SwitchEditBuffer& buffer = form.buffer;
  std::memcpy(slot.address, form.address, sizeof slot.address);
  slot.snmpRetries = SwitchRetries(form.retries);
  slot.snmpTimeout = SwitchTimeout(form.timeout);
  slot.statusAlertItems = buffer.healthItems;
  slot.trafficAlertItems = buffer.trafficItems;
  slot.sentDiscardThreshold = static_cast<uint8_t>(buffer.txDiscardLimit);
  slot.sentErrorThreshold = static_cast<uint8_t>(buffer.txErrorLimit);
  slot.receivedDiscardThreshold = static_cast<uint8_t>(buffer.rxDiscardLimit);
  slot.receivedErrorThreshold = static_cast<uint8_t>(buffer.rxErrorLimit);
  slot.receivedBytesThreshold = buffer.rxByteLimit;
  slot.sentBytesThreshold = buffer.txByteLimit;
  slot.alertEnables = buffer.alertEnables;
  slot.mailEnables = buffer.mailFlags;
  slot.addressKey = AddressNumber(form.address);
  slot.temperatureThreshold = static_cast<uint8_t>(buffer.temperatureLimit);
  slot.cpuThreshold = static_cast<uint8_t>(buffer.cpuLimit);
  slot.memoryThreshold = static_cast<uint8_t>(buffer.memoryLimit);
  slot.collectTraffic = buffer.collectTraffic;
  slot.addressClass = AddressClass(form.address);
  SetFieldText(slot.readCommunity, readCommunity);
  SetFieldText(slot.writeCommunity, writeCommunity);
  SetFieldText(slot.name, name);
}

}  // namespace

uint8_t AddressClass(const uint8_t (&address)[4]) {
  if (address[0] < 128) return kClassA;
  if (address[0] < 192) return kClassB;
  if (address[0] < 224) return kClassC;
  return 4;
}

uint32_t AddressNumber(const uint8_t (&address)[4]) {
  return static_cast<uint32_t>(address[0]) << 24 | static_cast<uint32_t>(address[1]) << 16 |
         static_cast<uint32_t>(address[2]) << 8 | address[3];
}

uint32_t SwitchAddressRefusal(const uint8_t (&address)[4]) {
  const uint8_t addressClass = AddressClass(address);
  if (AddressNumber(address) == 0 || addressClass > kClassC) return kMsgAddressInvalid;
  const int network = NetworkOctets(addressClass);
  const uint8_t* host = address + network;
  const int hostOctets = 4 - network;
  if (AllOctets(host, hostOctets, 0) || AllOctets(host, hostOctets, 255)) {
    return kMsgBroadcastAddress;
  }
  return 0;
}

uint32_t VirtualRangeRefusal(const uint8_t (&address)[4], const uint8_t (&mask)[4], int& control) {
  const uint32_t number = AddressNumber(address);
  const uint32_t maskNumber = AddressNumber(mask);
  if (number == 0 || number == 0xFFFFFFFFu) {
    control = kSwitchAddress;
    return kMsgBroadcastAddress;
  }
  // A multicast or reserved range holds no hosts to search; the update form would refuse the
  // address too, leaving a hub that can never be changed.
  if (AddressClass(address) > kClassC) {
    control = kSwitchAddress;
    return kMsgAddressInvalid;
  }
  control = kSwitchMask;
  // A mask with holes is no subnet mask: the range it would give is not one network.
  if (maskNumber == 0 || maskNumber == 0xFFFFFFFFu || !MaskContiguous(maskNumber)) {
    return kMsgMaskInvalid;
  }
  const uint8_t addressClass = AddressClass(address);
  if (addressClass <= kClassC) {
    bool reaches = false;
    for (int i = 0; i < NetworkOctets(addressClass); ++i) reaches = reaches || mask[i] == 255;
    if (!reaches) return kMsgBroadcastAddress;
  }
  const uint32_t hosts = (number | ~maskNumber) - (number & maskNumber) - 1;
  if (hosts > kMaxVirtualHosts) return kMsgSearchRangeTooWide;
  return 0;
}

uint16_t SwitchRetries(const std::u16string& typed) {
  const int32_t retries = ParseDecimalW(typed.c_str(), kRetriesEditLimit);
  return static_cast<uint16_t>(retries >= 0 && retries <= 3 ? retries : 0);
}

uint16_t SwitchTimeout(const std::u16string& typed) {
  const int32_t seconds = ParseDecimalW(typed.c_str(), kTimeoutEditLimit);
  return static_cast<uint16_t>((seconds >= 3 && seconds <= 10 ? seconds : 3) * 100);
}

int NewSwitchApply(Manager& manager, SwitchForm& form, uint32_t now, int32_t& groupIdOut,
                   int32_t& switchIdOut, DialogRefusal& refusal) {
  ControlRecord& record = manager.record;
  const int groupIndex = SwitchFormGroup(form);
  if (groupIndex < 0 || groupIndex >= GroupsInUse(record) ||
      SwitchesInUse(record.groups[groupIndex]) >= kMaxSwitchesPerGroup) {
    Refuse(refusal, kMsgGroupFull, kSwitchGroupCombo);
    return 0;
  }
  GroupRecord& group = record.groups[groupIndex];
  if (form.virtualHub) {
    int control = 0;
    if (const uint32_t message = VirtualRangeRefusal(form.address, form.mask, control)) {
      Refuse(refusal, message, control);
      if (control == kSwitchAddress) {
        std::memset(form.address, 0, sizeof form.address);
      } else {
        std::memset(form.mask, 0, sizeof form.mask);
        if (message == kMsgSearchRangeTooWide) std::memset(form.address, 0, sizeof form.address);
      }
      return 0;
    }
  }
  std::string name;
  std::string readCommunity;
  std::string writeCommunity;
  if (!CommonChecks(form, group, -1, !form.virtualHub, name, readCommunity, writeCommunity,
                    refusal)) {
    switch (refusal.control) {
      case kSwitchNameEdit:
        form.name.clear();
        break;
      case kSwitchAddress:
        std::memset(form.address, 0, sizeof form.address);
        break;
      case kSwitchReadCommunityEdit:
        form.readCommunity.clear();
        break;
      case kSwitchWriteCommunityEdit:
        form.writeCommunity.clear();
        break;
    }
    return 0;
  }

  const int index = SwitchesInUse(group);
  SwitchSlot& slot = group.switches[index];
  slot = SwitchSlot{};
  SlotSettings(slot, form, name, readCommunity, writeCommunity);
  if (form.virtualHub) std::memcpy(slot.mask, form.mask, sizeof slot.mask);
  slot.switchId = record.nextSwitchId;
  slot.registeredAt = now;
  slot.virtualHub = form.virtualHub ? 1 : 0;
  group.switchCount = static_cast<uint8_t>(index + 1);
  ++record.nextSwitchId;
  SwitchRegistrationRecord(manager.folders, group, slot);
  groupIdOut = group.groupId;
  switchIdOut = slot.switchId;
  return kDialogOk;
}

int UpdateSwitchApply(Manager& manager, SwitchForm& form, DialogRefusal& refusal) {
  ControlRecord& record = manager.record;
  GroupRecord* group = nullptr;
  int index = -1;
  const int groups = GroupsInUse(record);
  for (int g = 0; g < groups && index < 0; ++g) {
    const int count = SwitchesInUse(record.groups[g]);
    for (int s = 0; s < count; ++s) {
      if (record.groups[g].switches[s].switchId == form.switchId) {
        group = &record.groups[g];
        index = s;
        break;
      }
    }
  }
  if (group == nullptr) {
    // The hub went away while the dialog was open: nothing to update.
    Refuse(refusal, kMsgSwitchNameEmpty, kSwitchNameEdit);
    return 0;
  }
  SwitchSlot& slot = group->switches[index];
  // The address is fixed in this form: it is checked as stored.
  std::memcpy(form.address, slot.address, sizeof form.address);
  form.virtualHub = slot.virtualHub != 0;
  std::string name;
  std::string readCommunity;
  std::string writeCommunity;
  if (!CommonChecks(form, *group, index, true, name, readCommunity, writeCommunity, refusal)) {
    switch (refusal.control) {
      case kSwitchNameEdit:
        form.name = platform::Cp932ToUtf16(FieldText(slot.name));
        break;
      case kSwitchReadCommunityEdit:
        form.readCommunity = platform::Cp932ToUtf16(FieldText(slot.readCommunity));
        break;
      case kSwitchWriteCommunityEdit:
        form.writeCommunity = platform::Cp932ToUtf16(FieldText(slot.writeCommunity));
        break;
    }
    return 0;
  }
  SlotSettings(slot, form, name, readCommunity, writeCommunity);
  return kDialogOk;
}

}  // namespace kestrin
