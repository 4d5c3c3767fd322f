#include "engine/service/process_objects.h"

namespace kestrin {

platform::NamedMutex EngineMutex;
platform::MailslotReceiver EngineSlot;

}  // namespace kestrin
