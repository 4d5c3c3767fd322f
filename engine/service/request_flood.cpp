#include "engine/service/request_flood.h"

namespace kestrin {

LogFloodGate RequestsRefusedLog(u"0003", u"0009", u"Service_Main",
                                u" Requests refused: %d more since the last line");
LogFloodGate RequestsDroppedLog(u"0004", u"0002", u"LockedRequests",
                                u" Requests dropped: %d more since the last line");

void RequestFloodFlush(bool now) {
  RequestsRefusedLog.Flush(now);
  RequestsDroppedLog.Flush(now);
}

}  // namespace kestrin
