#pragma once
// The one message the engine and the manager exchange: a fixed 344-byte record sent whole over
// the programs' mailslots, and the operations on those slots (create one's own, send one message,
// read one message).
//
// The sender zeroes the record, fills the command bytes from 32 on, and MailslotWrite stamps the
// time and the sender name at the moment of sending. Texts are code page 932, NUL-terminated when
// shorter than their field. Numbers are little-endian.
//
// The sender name is no identity: any local program that may write to a slot can put any name
// there. Who may send at all is decided by the slot's socket file (owner and the group "kestrin");
// a receiver that needs to know the sender asks MailslotRead for its user id.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/text_field.h"
#include "platform/mailslot.h"

namespace kestrin {

inline constexpr size_t kMailslotMessageSize = 344;

// The three slots, by their names in the run folder.
inline constexpr char kEngineSlotName[] = "Kestrin_engine";  // read by the engine
inline constexpr char kManagerSlotName[] = "Kestrin_gui";    // read by the manager
inline constexpr char kOutsideSlotName[] = "Kestrin_wmi";    // read by an outside component

// The names each program signs its messages with.
inline constexpr char16_t kManagerSenderName[] = u"Kestrin-Mgr";
inline constexpr char16_t kEngineSenderName[] = u"Holdvane";

#pragma pack(push, 1)

// Body of a search-end notice (letter 'S', sub-code '5').
struct SearchEndBody {
  uint32_t counters[10];  // the search's counters, in the order the engine sends them
  uint32_t failedPhases;  // kPhase* bits of the phases that failed (common/probe_faults.h), or 0
  uint32_t listStates;    // kList* bits of the stored lists (common/list_states.h), or 0
  uint8_t unused[248];
};

// Body of the engine's ready notice ("R1") and of its answer to the state question ("I1").
struct ReadyBody {
  uint32_t rightsMissing;  // kRight* bits (common/probe_faults.h), or 0
  uint8_t unused[292];
};

// Body of a stored-data change (the "S4" family); which ids are used depends on the item letter.
struct StoredChangeBody {
  uint16_t groupId;
  uint16_t switchNumber;
  uint16_t newGroupId;
  uint16_t newSwitchNumber;  // the hub's number under its new group
  uint8_t unused[224];
  char newGroupName[64];  // group rename: Shift_JIS
};

// Body of a hub poll request ("A1"). The manager also tells the engine of the port switch that
// asks for the poll, for the engine's log: the port, the state asked for and how the SET went. A
// SET that failed asks for no poll and names no marker: the request only has it logged.
struct PollRequestBody {
  uint8_t unused0[4];
  uint32_t switchId;  // the hub to poll
  uint8_t unused1[4];
  uint32_t windowHandle;  // the requesting window (not read by the engine)
  char agentAddress[64];  // not read by the engine
  char community[24];     // not read by the engine
  char markerPath[80];    // full path of the completion marker file
  uint32_t portIfIndex;   // the switched port's interface index
  uint32_t portNumber;    // its number as the port map shows it, from 1
  uint32_t portNewState;  // kPortSwitchOn or kPortSwitchOff; 0: a poll without a switch
  uint32_t portSetStep;   // 0 the SET was done, else its failing step
  uint32_t portSetError;  // the last error with a failing step
  uint32_t portShown;     // after a done SET: a kPortShown* value
  uint8_t unused2[88];
};

// The states a port is switched to (ifAdminStatus), and what the reads after a done SET found.
inline constexpr uint32_t kPortSwitchOn = 1;
inline constexpr uint32_t kPortSwitchOff = 2;
enum PortShown : uint32_t {
  kPortShownUnread = 0,    // not read
  kPortShownChange = 1,    // the port showed its new state
  kPortShownNotYet = 2,    // it did not within the reads
  kPortShownNoAnswer = 3,  // the hub did not answer a read
  kPortShownLeft = 4,      // the user left the wait
};

union MailslotBody {
  uint8_t bytes[296];
  SearchEndBody searchEnd;
  ReadyBody ready;
  StoredChangeBody storedChange;
  PollRequestBody pollRequest;
};

struct MailslotMessage {
  char sentAt[14];  // local time of sending, 14 digits, no terminator (MailslotWrite)
  uint8_t reserved0[2];
  char sender[16];  // sender name (MailslotWrite); no terminator when it fills the field
  char letter;      // command or notice letter
  char subCode;
  char third;      // 'M' manual or 'T' timer search, or the item letter of a change
  char fourth;     // '0' in the engine's notices
  char result[2];  // two-character result or progress code
  uint8_t reserved1[4];
  char errorCode[5];  // error or exit code as "%04d" with its terminator
  uint8_t reserved2;
  MailslotBody body;
};

#pragma pack(pop)

static_assert(sizeof(MailslotMessage) == kMailslotMessageSize);
static_assert(offsetof(MailslotMessage, sentAt) == 0);
static_assert(offsetof(MailslotMessage, reserved0) == 14);
static_assert(offsetof(MailslotMessage, sender) == 16);
static_assert(offsetof(MailslotMessage, letter) == 32);
static_assert(offsetof(MailslotMessage, subCode) == 33);
static_assert(offsetof(MailslotMessage, third) == 34);
static_assert(offsetof(MailslotMessage, fourth) == 35);
static_assert(offsetof(MailslotMessage, result) == 36);
static_assert(offsetof(MailslotMessage, reserved1) == 38);
static_assert(offsetof(MailslotMessage, errorCode) == 42);
static_assert(offsetof(MailslotMessage, reserved2) == 47);
static_assert(offsetof(MailslotMessage, body) == 48);
static_assert(sizeof(MailslotBody) == 296);
static_assert(sizeof(SearchEndBody) == 296);
static_assert(sizeof(ReadyBody) == 296);
static_assert(sizeof(StoredChangeBody) == 296);
static_assert(sizeof(PollRequestBody) == 296);
// Offsets in the message of the body fields.
static_assert(48 + offsetof(SearchEndBody, counters) == 48);
static_assert(48 + offsetof(SearchEndBody, failedPhases) == 88);
static_assert(48 + offsetof(SearchEndBody, listStates) == 92);
static_assert(48 + offsetof(ReadyBody, rightsMissing) == 48);
static_assert(48 + offsetof(StoredChangeBody, groupId) == 48);
static_assert(48 + offsetof(StoredChangeBody, switchNumber) == 50);
static_assert(48 + offsetof(StoredChangeBody, newGroupId) == 52);
static_assert(48 + offsetof(StoredChangeBody, newSwitchNumber) == 54);
static_assert(48 + offsetof(StoredChangeBody, newGroupName) == 280);
static_assert(48 + offsetof(PollRequestBody, switchId) == 52);
static_assert(48 + offsetof(PollRequestBody, windowHandle) == 60);
static_assert(48 + offsetof(PollRequestBody, agentAddress) == 64);
static_assert(48 + offsetof(PollRequestBody, community) == 128);
static_assert(48 + offsetof(PollRequestBody, markerPath) == 152);
static_assert(48 + offsetof(PollRequestBody, portIfIndex) == 232);
static_assert(48 + offsetof(PollRequestBody, portShown) == 252);

// Which program's receive slot MailslotCreate makes.
enum class MailslotOwner { kEngine, kManager };

// Creates the program's own receive slot (the engine's "Kestrin_engine", the manager's
// "Kestrin_gui") in the run folder, making the folder when it is missing. Returns 0 created, or 1
// with the Windows error in *errOut (183 when a live receiver already holds it). The caller holds
// its single-instance mutex first and keeps `slot` for the program's life.
int MailslotCreate(MailslotOwner owner, platform::MailslotReceiver& slot, uint32_t* errOut);

// Sends one message, stamped with the time of sending and the sender's name. Returns 0 sent,
// 1 the slot could not be reached (its program is not running: error 2), 2 the message was not
// delivered or was refused (a sender name longer than its field: 87). The Windows error goes to
// *errOut. The message is copied; the caller's record is left as it was.
// The manager's form: to the engine's slot, signed "Kestrin-Mgr".
int MailslotWrite(const MailslotMessage& message, uint32_t* errOut);
// The engine's form: to the named slot, signed "Holdvane". A full queue of the receiver is waited
// out for at most waitMs.
int MailslotWrite(const MailslotMessage& message, std::string_view slotName, uint32_t* errOut,
                  int waitMs = platform::kMailslotSendWaitMs);
// Any slot, any sender.
int MailslotWriteAs(const MailslotMessage& message, std::string_view slotName,
                    std::u16string_view senderName, uint32_t* errOut,
                    int waitMs = platform::kMailslotSendWaitMs);

// Reads one message from a receive slot, waiting up to timeoutMs (0: no wait). The message is
// zeroed first. Returns 0 read (with the kernel's word on the sender in *from when given), 1 none
// came in time, 2 failed (Windows error in *errOut).
int MailslotRead(platform::MailslotReceiver& slot, MailslotMessage& message, int timeoutMs,
                 platform::MailslotSender* from, uint32_t* errOut);

// Sets the four code bytes from 32 ("S1M0"; a shorter code leaves the rest as they are) and the
// two result characters ("" leaves them).
void MailslotCodeSet(MailslotMessage& message, std::string_view code, std::string_view result = {});

// Writes `value` into the error field as "%04d" with its terminator. A value that does not fit in
// four characters is written as the nearest one that does ("9999" or "-999"), so nothing ever
// reaches past the field.
void MailslotErrorSet(MailslotMessage& message, int64_t value);

}  // namespace kestrin
