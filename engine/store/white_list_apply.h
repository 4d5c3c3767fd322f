#pragma once
// The white list applied on request ("S42"): the alert devices stored in alert_dev.List that the
// site's white list names leave the alert list and are marked in device_list.all. Not started
// while a search runs; takes DataLock itself and holds it throughout.

namespace kestrin {

void WhiteListApply();

}  // namespace kestrin
