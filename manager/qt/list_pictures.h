#pragma once
// The pictures of the manager's lists, 16 x 16, by their icon ids (131..220,
// manager/views/device_icons.h and manager/views/switch_list.h): the OS of a device, its state, the
// white-list mark, a hub's state and the new-device marks. Drawn in code once and kept for the run.

#include <QIcon>

namespace kestrin {

inline constexpr int kListPictureSize = 16;

// The picture with this id; a null icon for an id outside 131..220.
QIcon ListIcon(int iconId);

}  // namespace kestrin
